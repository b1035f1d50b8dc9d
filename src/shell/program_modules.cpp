#include "shell/program_modules.h"

#include "link/serial_port_service.h"
#include "platform/services.h"
#include "shell/delay_factor.h"
#include "ui/menu_tree.h"

namespace type7402 {

SerialDriverModule::SerialDriverModule(SerialDriver& driver) : driver(driver) {
  Platform().serial = &driver;
}

SerialDriverModule::~SerialDriverModule() {
  // Clears the entry only while it still points to this driver, leaving a later one installed.
  if (Platform().serial == &driver) Platform().serial = nullptr;
}

PortTableModule::PortTableModule() { ClearPortTable(); }

PortTableModule::~PortTableModule() { PortTableExit(); }

ProgramModules::ProgramModules(bool monochromeAdapter, SerialDriver& driver)
    : screen(monochromeAdapter), serialDriver(driver) {
  SearchDelayFactor();
  InitMenuColors();
}

}  // namespace type7402
