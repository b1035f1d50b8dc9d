#include "shell/app/program_modules.h"

#include "ui/menu/menu_tree.h"

namespace type7402 {

ProgramModules::ProgramModules(const Settings& settings, bool monochromeAdapter,
                               const Services& services)
    : input(services, settings.noMouse),
      screen(services.video, monochromeAdapter || settings.monochrome, settings.instantWindows),
      portTable(*services.serial) {
  InitMenuColors(screen.screen);
}

}  // namespace type7402
