/*
 * Reads the local time afresh on each call, so Today and Now may straddle midnight; Moment gives
 * both from one reading.
 */
#include "platform/time/local_calendar.h"

#include "platform/time/wall_clock.h"

namespace type7402 {

Date LocalCalendar::Today() {
  const LocalTime now = CurrentLocalTime();
  return Date{now.year, now.month, now.day};
}

TimeOfDay LocalCalendar::Now() {
  const LocalTime now = CurrentLocalTime();
  return TimeOfDay{now.hour, now.minute};
}

LocalTime LocalCalendar::Moment() { return CurrentLocalTime(); }

}  // namespace type7402
