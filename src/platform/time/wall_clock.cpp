#include "platform/time/wall_clock.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace type7402 {
namespace {

// `count` decimal digits at `text[at]`, or nothing.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

LocalTime CurrentLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  LocalTime time;
  time.unixSeconds = now;
  time.year = static_cast<std::uint16_t>(local.tm_year + 1900);
  time.month = static_cast<std::uint8_t>(local.tm_mon + 1);
  time.day = static_cast<std::uint8_t>(local.tm_mday);
  time.hour = static_cast<std::uint8_t>(local.tm_hour);
  time.minute = static_cast<std::uint8_t>(local.tm_min);
  time.second = static_cast<std::uint8_t>(local.tm_sec);
  time.utcOffsetSeconds = static_cast<std::int32_t>(local.tm_gmtoff);
  return time;
}

std::int64_t LocalMidnight(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

std::string Rfc3339(const LocalTime& time) {
  const std::int32_t offsetMinutes = time.utcOffsetSeconds / 60;
  const char sign = offsetMinutes < 0 ? '-' : '+';
  const std::int32_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  std::array<char, 40> text{};
  std::snprintf(text.data(), text.size(), "%04u-%02u-%02uT%02u:%02u:%02u%c%02d:%02d",
                unsigned{time.year}, unsigned{time.month}, unsigned{time.day}, unsigned{time.hour},
                unsigned{time.minute}, unsigned{time.second}, sign, magnitude / 60, magnitude % 60);
  return text.data();
}

std::optional<std::int64_t> ParseRfc3339(std::string_view text) {
  // "YYYY-MM-DDTHH:MM:SS" then fractions of a second, then the offset.
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2);
  const auto minute = Digits(text, 14, 2);
  const auto second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':' ||
      text[16] != ':' || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date = CalendarDate(*year, *month, *day);
  if (!date.ok()) return std::nullopt;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9';) ++at;
  }
  std::int64_t offsetSeconds = 0;
  const std::string_view zone = text.substr(at);
  if (zone == "Z" || zone == "z") {
    offsetSeconds = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    const auto offsetHours = Digits(zone, 1, 2);
    const auto offsetMinutes = Digits(zone, 4, 2);
    if (!offsetHours || !offsetMinutes) return std::nullopt;
    offsetSeconds = (*offsetHours * 60 + *offsetMinutes) * 60;
    if (zone[0] == '-') offsetSeconds = -offsetSeconds;
  } else {
    return std::nullopt;
  }
  const std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
  return days * 86400 + *hour * 3600 + *minute * 60 + *second - offsetSeconds;
}

std::chrono::year_month_day CalendarDate(int year, int month, int day) {
  return std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
         std::chrono::day{static_cast<unsigned>(day)};
}

std::string CompactStamp(const LocalTime& time) {
  std::array<char, 24> text{};
  std::snprintf(text.data(), text.size(), "%04u%02u%02u-%02u%02u%02u", unsigned{time.year},
                unsigned{time.month}, unsigned{time.day}, unsigned{time.hour},
                unsigned{time.minute}, unsigned{time.second});
  return text.data();
}

}  // namespace type7402
