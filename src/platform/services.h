#pragma once

#include "platform/calendar.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/serial_driver.h"
#include "platform/video_memory.h"

namespace type7402 {

// The program-wide platform services, as the DOS program had them: one serial
// driver, one timer, one keyboard, one mouse driver, one text screen, the
// date. The start-up code installs the real ones; tests install fakes. None
// is owned here.
struct Services {
  SerialDriver* serial = nullptr;
  Clock* clock = nullptr;
  Keyboard* keyboard = nullptr;
  MouseDriver* mouse = nullptr;  // null: no mouse driver installed
  VideoMemory* video = nullptr;
  Calendar* calendar = nullptr;
};

// The platform root, the program's one piece of state that is not handed
// down: the services installed for the run.
Services& Platform();

}  // namespace type7402
