#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/serial_driver.h"
#include "support/memory_serial_driver.h"
#include "support/virtual_clock.h"
#include "ui/input/input_device.h"

namespace type7402 {

// Stands in for the application's idle hook: COM1 open on the in-memory
// line, and every idle of the input object takes what the telephone sent,
// or waits in the clock's idle wait when nothing came.
class TelephoneLineIdle {
 public:
  TelephoneLineIdle(VirtualClock& clock, MemorySerialDriver& givenDriver, InputDevice& idleOf)
      : driver(givenDriver), input(idleOf) {
    driver.DriverOpen(1, 4000, 2000, 0, 0, buffers);
    input.SetIdleHook([this, &clock] {
      bool any = false;
      std::uint8_t byte = 0;
      while (this->driver.DriverReceive(1, byte) == kDriverDone) {
        received.push_back(byte);
        any = true;
      }
      ++idles;
      if (!any) clock.IdleWait();
    });
  }
  ~TelephoneLineIdle() {
    input.SetIdleHook(nullptr);
    driver.DriverClose(1);
  }
  TelephoneLineIdle(const TelephoneLineIdle&) = delete;
  TelephoneLineIdle& operator=(const TelephoneLineIdle&) = delete;

  std::vector<std::uint8_t> received;
  std::uint64_t idles = 0;

 private:
  MemorySerialDriver& driver;
  InputDevice& input;
  std::array<std::uint8_t, 6004> buffers{};
};

}  // namespace type7402
