#pragma once

#include <cstdint>

namespace type7402 {

struct Date {
  std::uint16_t year = 0;  // four digits
  std::uint8_t month = 0;  // 1..12
  std::uint8_t day = 0;    // 1..31
};

// The current date, from local time; tests set it.
class Calendar {
 public:
  virtual ~Calendar() = default;
  virtual Date Today() = 0;
};

}  // namespace type7402
