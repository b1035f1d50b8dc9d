/*
 * Checks that RFC 3339 text parses to Unix seconds, or to nothing when incomplete or out of range,
 * and that a written local time parses back to the same instant.
 */
#include "platform/time/wall_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace type7402 {
namespace {

TEST(WallClock, Rfc3339ReadsAsSecondsSince1970) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  // The offset is subtracted: 10:00 at -01:30 is 11:30 UTC, 12600 seconds after the two 08:00 UTC
  // rows. One of those also shows a fraction dropped and lower-case letters accepted.
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59Z", -1},
      {"2000-03-01T00:00:00Z", 951868800},
      {"2024-02-29T23:59:60Z", 1709251200},  // a leap second runs into the next day
      {"2027-01-02T09:00:00+01:00", 1798876800},
      {"2027-01-02T10:00:00-01:30", 1798889400},
      {"2027-01-02t08:00:00.250z", 1798876800},
      {"2100-03-01T00:00:00Z", 4107542400},
      {"2027-02-29T00:00:00Z", std::nullopt},  // no leap year
      {"2100-02-29T00:00:00Z", std::nullopt},
      {"2027-04-31T00:00:00Z", std::nullopt},
      {"2027-13-01T00:00:00Z", std::nullopt},
      {"2027-00-10T00:00:00Z", std::nullopt},
      {"2027-01-02T24:00:00Z", std::nullopt},
      {"2027-01-02T08:00:00", std::nullopt},
      {"2027-01-02", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseRfc3339(c.text), c.seconds);
  }
}

TEST(WallClock, WrittenTimesReadBack) {
  LocalTime time;
  time.unixSeconds = 1798889400;
  time.year = 2027;
  time.month = 1;
  time.day = 2;
  time.hour = 10;
  // 10:00 local plus 5400 seconds is 11:30 UTC, the instant in unixSeconds; the round trip holds
  // only while they agree.
  time.utcOffsetSeconds = -5400;
  EXPECT_EQ(Rfc3339(time), "2027-01-02T10:00:00-01:30");
  EXPECT_EQ(ParseRfc3339(Rfc3339(time)), time.unixSeconds);
  EXPECT_EQ(CompactStamp(time), "20270102-100000");
}

}  // namespace
}  // namespace type7402
