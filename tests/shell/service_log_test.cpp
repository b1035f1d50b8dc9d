/*
 * Checks that operations are appended to a private log file and that its text can be listed again
 * with filters. Outcomes become records through OutcomeRecord, and ServiceLog::Record adds each
 * with its time or returns a message saying why it could not. The listing tests skip the file and
 * give their text straight to ListServiceLog, with the query either left at its defaults or parsed
 * from parameters.
 */
#include "shell/service_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "shell/log_command.h"
#include "shell/port_outcome.h"
#include "support/temporary_directory.h"

namespace type7402 {
namespace {

// Binary mode keeps line ends as they are, so the comparison is byte for byte. An unopened file
// reads as empty.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets the local date and hour apart from unixSeconds, which the tests leave at 0; the expected
// stamps follow the local fields and the offset.
LocalTime At(std::int64_t unixSeconds, std::uint8_t hour, std::int32_t offset) {
  LocalTime time;
  time.unixSeconds = unixSeconds;
  time.year = 2027;
  time.month = 1;
  time.day = 2;
  time.hour = hour;
  time.utcOffsetSeconds = offset;
  return time;
}

TEST(ServiceLog, WholeLinesAppendedToAPrivateFile) {
  TemporaryDirectory directory("type7402-log");
  const std::string path = directory.Path() + "/state/type7402/service.log";
  PortOutcome outcome;
  outcome.device = "/dev/ttyUSB0";
  outcome.command = "esn";
  outcome.esn = "82/61/03/45729";
  {
    // This object is gone before the second one opens the path, so the two lines prove appending
    // across separate uses of the log.
    ServiceLog log(path);
    EXPECT_EQ(log.Record(OutcomeRecord(outcome), At(0, 9, 3600)), "");
  }
  outcome.status = 4;
  outcome.message = "No response";
  ServiceLog again(path);
  // The offset of -5400 seconds must appear as -01:30.
  EXPECT_EQ(again.Record(OutcomeRecord(outcome), At(0, 10, -5400)), "");
  EXPECT_EQ(Read(path),
            R"({"time":"2027-01-02T09:00:00+01:00","device":"/dev/ttyUSB0","by_id":null,)"
            R"("command":"esn","files":[],"status":0,"message":null,"reason":null,)"
            R"("esn":"82/61/03/45729","verdicts":null,"differences":null})"
            "\n"
            R"({"time":"2027-01-02T10:00:00-01:30","device":"/dev/ttyUSB0","by_id":null,)"
            R"("command":"esn","files":[],"status":4,"message":"No response","reason":null,)"
            R"("esn":"82/61/03/45729","verdicts":null,"differences":null})"
            "\n");
  // Both the file and the directory made for it are checked: 0600 and 0700 keep group and others
  // out.
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
  ASSERT_EQ(stat((directory.Path() + "/state/type7402").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700U);
}

TEST(ServiceLog, ALogThatCannotBeWrittenIsSaidOnce) {
  TemporaryDirectory directory("type7402-log");
  // A directory where the log should be: it can never be opened.
  const std::string path = directory.Path() + "/service.log";
  mkdir(path.c_str(), 0700);
  ServiceLog log(path);
  const JsonValue record = OutcomeRecord(PortOutcome{});
  EXPECT_EQ(log.Record(record, At(0, 0, 0)), "type7402: service log: " + path + ": Is a directory");
  // The failure has been reported once by this object, so the second attempt returns nothing.
  EXPECT_EQ(log.Record(record, At(0, 0, 0)), "");
  // With an empty path the log is switched off, which is not an error.
  EXPECT_EQ(ServiceLog("").Record(record, At(0, 0, 0)), "") << "off";
}

TEST(ServiceLogListing, SelectedByEsnAndTime) {
  // The compare record has no files member, so its result ends at "3 bytes differ" without naming
  // a file. The control character in its device name is shown as a question mark.
  const std::string content =
      R"({"time":"2027-01-02T09:00:00+01:00","device":"/dev/ttyUSB0","command":"read",)"
      R"("files":["A.CNF"],"status":0,"message":null,"reason":null,"esn":"82/61/03/45729"})"
      "\n"
      "not json\n"
      R"({"time":"2027-01-03T08:30:00Z","device":"/dev/tty\u001bX","command":"compare",)"
      R"("status":1,"message":null,"esn":"11/11/11/11111","differences":3})"
      "\n"
      R"({"time":"2027-01-04T08:30:00Z","device":"/dev/ttyACM0","command":"program",)"
      R"("status":3,"message":"Unable to open Comport.","reason":"Permission denied","esn":null})"
      "\n";
  LogQuery all;
  const LogListing table = ListServiceLog(content, all);
  EXPECT_EQ(table.out,
            "time                       device        command  status  esn             result\n"
            "2027-01-02T09:00:00+01:00  /dev/ttyUSB0  read     0       82/61/03/45729  done "
            "A.CNF\n"
            "2027-01-03T08:30:00Z       /dev/tty?X    compare  1       11/11/11/11111  3 bytes "
            "differ\n"
            "2027-01-04T08:30:00Z       /dev/ttyACM0  program  3                       Unable to "
            "open Comport. (Permission denied)\n");
  // A line that is not JSON does not stop the listing; it is counted for the error text.
  EXPECT_EQ(table.err, "type7402: service log: 1 line is not an operation's record\n");

  const std::vector<std::string> byEsn = {"--esn=82/61/03/45729", "--json"};
  const LogListing one = ListServiceLog(content, ParseLogQuery(byEsn));
  EXPECT_TRUE(one.out.starts_with(R"({"time":"2027-01-02T09:00:00+01:00",)")) << one.out;
  // With --json there is no heading, so one match is one line.
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 1);

  // This moment is 08:00 UTC, half an hour before the record of 08:30Z, which must therefore be
  // kept although its clock time looks earlier.
  const std::vector<std::string> since = {"--since=2027-01-03T09:00:00+01:00"};
  const LogListing later = ListServiceLog(content, ParseLogQuery(since));
  // The heading plus the two later records.
  EXPECT_EQ(std::count(later.out.begin(), later.out.end(), '\n'), 3) << later.out;
  EXPECT_EQ(later.out.find("read "), std::string::npos);
}

TEST(ServiceLogListing, RefusedQueries) {
  // An empty value, a word in place of a date, a month 13 and an unknown option must each leave a
  // reason in refusal.
  for (const char* parameter : {"--esn=", "--since=yesterday", "--since=2027-13-01", "--all"}) {
    SCOPED_TRACE(parameter);
    const std::vector<std::string> parameters = {parameter};
    EXPECT_NE(ParseLogQuery(parameters).refusal, "");
  }
}

}  // namespace
}  // namespace type7402
