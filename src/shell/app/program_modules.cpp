#include "shell/app/program_modules.h"

#include "link/port/serial_port_service.h"
#include "platform/services.h"
#include "ui/menu/menu_tree.h"

namespace type7402 {

SerialDriverModule::SerialDriverModule(SerialDriver& givenDriver) : driver(givenDriver) {
  Platform().serial = &driver;
}

SerialDriverModule::~SerialDriverModule() {
  if (Platform().serial == &driver) Platform().serial = nullptr;
}

ProgramModules::ProgramModules(const Settings& settings, bool monochromeAdapter,
                               SerialDriver& driver)
    : input(Platform(), settings.noMouse),
      screen(Platform().video, monochromeAdapter || settings.monochrome, settings.instantWindows),
      serialDriver(driver),
      portTable(driver) {
  InitMenuColors(screen.screen);
}

}  // namespace type7402
