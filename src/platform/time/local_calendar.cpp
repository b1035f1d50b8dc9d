#include "platform/time/local_calendar.h"

#include <time.h>

namespace type7402 {

Date LocalCalendar::Today() {
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return Date{};
  return Date{static_cast<std::uint16_t>(local.tm_year + 1900),
              static_cast<std::uint8_t>(local.tm_mon + 1),
              static_cast<std::uint8_t>(local.tm_mday)};
}

TimeOfDay LocalCalendar::Now() {
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return TimeOfDay{};
  return TimeOfDay{static_cast<std::uint8_t>(local.tm_hour),
                   static_cast<std::uint8_t>(local.tm_min)};
}

}  // namespace type7402
