#pragma once

#include "platform/calendar.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/serial_driver.h"
#include "platform/video_memory.h"

namespace type7402 {

// The platform services of a run: one serial driver, one timer, one
// keyboard, one mouse driver, one text screen, the date. Whoever starts the
// run (the program's start-up, a batch port's process, a test) makes every
// service first, fills one of these and hands it to what it then makes;
// each object keeps its own copy, so none sees a service change under it.
// None is owned here.
struct Services {
  SerialDriver* serial = nullptr;
  Clock* clock = nullptr;
  Keyboard* keyboard = nullptr;
  MouseDriver* mouse = nullptr;  // null: no mouse driver installed
  VideoMemory* video = nullptr;
  Calendar* calendar = nullptr;
};

}  // namespace type7402
