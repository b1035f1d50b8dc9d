#pragma once

#include "platform/calendar.h"

namespace type7402 {

// Today's date from the local time zone.
class LocalCalendar final : public Calendar {
 public:
  Date Today() override;
  TimeOfDay Now() override;
};

}  // namespace type7402
