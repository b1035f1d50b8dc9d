#pragma once

#include "platform/calendar.h"

namespace type7402 {

// The date and time from the local time zone.
class LocalCalendar final : public Calendar {
 public:
  Date Today() override;
  TimeOfDay Now() override;
  LocalTime Moment() override;
};

}  // namespace type7402
