#pragma once

#include "platform/services.h"

namespace type7402 {

// Installs fakes into Platform() for the life of a test and puts back what
// was there before. Fields left null keep their previous value; call
// Platform() directly to clear one.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(const Services& fakes) : saved(Platform()) {
    Services& services = Platform();
    if (fakes.serial) services.serial = fakes.serial;
    if (fakes.clock) services.clock = fakes.clock;
    if (fakes.keyboard) services.keyboard = fakes.keyboard;
    if (fakes.mouse) services.mouse = fakes.mouse;
    if (fakes.video) services.video = fakes.video;
    if (fakes.calendar) services.calendar = fakes.calendar;
  }
  ~ScopedPlatform() { Platform() = saved; }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Services saved;
};

}  // namespace type7402
