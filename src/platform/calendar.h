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

// A moment as the local clock shows it, with the offset from UTC then in
// force, so that it can be written down unambiguously.
struct LocalTime {
  std::int64_t unixSeconds = 0;
  std::uint16_t year = 1970;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..31
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::int32_t utcOffsetSeconds = 0;  // east of UTC positive
};

// The wall clock: the current date and time, from local time; tests set it.
class Calendar {
 public:
  virtual ~Calendar() = default;
  virtual Date Today() = 0;
  // The local time, for the times the status line shows.
  virtual TimeOfDay Now() { return {}; }
  // The moment in full, for the stamps of the service log and the names of
  // trace files.
  virtual LocalTime Moment() = 0;
};

}  // namespace type7402
