#pragma once

#include <chrono>

#include "platform/calendar.h"

namespace type7402 {

// A calendar that always gives `date`; tests set it.
class FixedCalendar : public Calendar {
 public:
  FixedCalendar() = default;
  explicit FixedCalendar(Date today) : date(today) {}

  Date Today() override { return date; }
  // Midnight at the start of `date`, on UTC.
  LocalTime Moment() override {
    constexpr std::int64_t kSecondsPerDay = 86'400;
    const std::chrono::sys_days day{std::chrono::year{date.year} / date.month / date.day};
    LocalTime moment;
    moment.unixSeconds = day.time_since_epoch().count() * kSecondsPerDay;
    moment.year = date.year;
    moment.month = date.month;
    moment.day = date.day;
    return moment;
  }

  Date date{1996, 3, 14};
};

}  // namespace type7402
