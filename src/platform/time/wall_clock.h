#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/calendar.h"

namespace type7402 {

// Now, in the local time zone.
LocalTime CurrentLocalTime();
// Local midnight at the start of a day, in the local time zone.
std::int64_t LocalMidnight(std::uint16_t year, std::uint8_t month, std::uint8_t day);

// "2027-01-02T08:01:35+01:00".
std::string Rfc3339(const LocalTime& time);
// The seconds since 1970 that an RFC 3339 time with an offset ("Z" or
// "+hh:mm") stands for; nothing for any other text.
std::optional<std::int64_t> ParseRfc3339(std::string_view text);
// A day of the Gregorian calendar; not ok() for one that does not exist
// (February 30, month 13).
std::chrono::year_month_day CalendarDate(int year, int month, int day);
// "20270102-080135", for file names that sort by time.
std::string CompactStamp(const LocalTime& time);

}  // namespace type7402
