#pragma once

#include <cstdint>

namespace type7402 {

struct Date {
  std::uint16_t year = 0;  // four digits
  std::uint8_t month = 0;  // 1..12
  std::uint8_t day = 0;    // 1..31
};

struct TimeOfDay {
  std::uint8_t hour = 0;  // 0..23
  std::uint8_t minute = 0;
};

// The current date, from local time; tests set it.
class Calendar {
 public:
  virtual ~Calendar() = default;
  virtual Date Today() = 0;
  // The local time, for the times the status line shows.
  virtual TimeOfDay Now() { return {}; }
};

}  // namespace type7402
