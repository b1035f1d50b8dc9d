#pragma once

#include "link/port/serial_port_service.h"
#include "phone/memory/settings.h"
#include "platform/services.h"
#include "ui/input/input_device.h"
#include "ui/screen/screen.h"

namespace type7402 {

// The port table's steps: empty at start, every port still open closed at
// the end (the driver object itself closes anything left when it ends).
class PortTableModule {
 public:
  explicit PortTableModule(SerialDriver& givenDriver) : driver(givenDriver) {}
  ~PortTableModule() { table.CloseAll(&driver); }
  PortTableModule(const PortTableModule&) = delete;
  PortTableModule& operator=(const PortTableModule&) = delete;

  PortTable table;

 private:
  SerialDriver& driver;
};

// The start-up that follows the console, over the platform services of the
// run: input, screen, port table, menu colours, each taking its part of the
// settings; monochrome also on a terminal without colours. The exit steps
// run in the reverse order when the object ends, however the body in
// between ended.
class ProgramModules {
 public:
  ProgramModules(const Settings& settings, bool monochromeAdapter, const Services& services);
  ProgramModules(const ProgramModules&) = delete;
  ProgramModules& operator=(const ProgramModules&) = delete;

  // The input object and the screen of the run, for the application.
  InputDevice& Input() { return input.device; }
  Screen& TheScreen() { return screen.screen; }
  // Where the application's link records the ports it opens.
  PortTable& Ports() { return portTable.table; }

 private:
  InputModule input;
  ScreenModule screen;
  PortTableModule portTable;
};

}  // namespace type7402
