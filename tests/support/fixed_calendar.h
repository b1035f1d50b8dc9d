#pragma once

#include "platform/calendar.h"

namespace type7402 {

// A calendar that always gives `date`; tests set it.
class FixedCalendar : public Calendar {
 public:
  FixedCalendar() = default;
  explicit FixedCalendar(Date today) : date(today) {}

  Date Today() override { return date; }

  Date date{1996, 3, 14};
};

}  // namespace type7402
