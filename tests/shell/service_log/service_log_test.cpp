/*
 * Exercises the service log from the outcome of an operation to the listing a user reads.
 * OutcomeRecord turns a PortOutcome into a record, and ServiceLog::Record stamps it with a time
 * and appends it as a line, returning an empty string or the message to show. These tests work on
 * real files in temporary directories, since modes, links and size limits are part of what is
 * checked. The listing tests need no file: they pass log text and a parsed query to ListServiceLog
 * and compare its output, error text and status. The rest fix the exact bytes of the lines written
 * for scripts and for the log.
 */
#include "shell/service_log/service_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "shell/service_log/log_command.h"
#include "shell/service_log/port_outcome.h"
#include "support/fixed_calendar.h"
#include "support/temporary_directory.h"

namespace type7402 {
namespace {

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string, so a
// missing log shows up as a failed comparison.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tests pass 0 for unixSeconds and still expect stamps in 2027, so the written time must come
// from the calendar fields and the offset. Minutes and seconds stay at their defaults and are
// expected as 00.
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
  // Neither state nor type7402 exists yet; the log has to create both.
  const std::string path = directory.Path() + "/state/type7402/service.log";
  PortOutcome outcome;
  outcome.device = "/dev/ttyUSB0";
  outcome.command = "esn";
  outcome.esn = "82/61/03/45729";
  {
    // The block ends this ServiceLog before the next one opens the same path, so the second record
    // shows that a new object appends instead of starting the file over.
    ServiceLog log(path);
    EXPECT_EQ(log.Record(OutcomeRecord(outcome), At(0, 9, 3600)), "");
  }
  outcome.status = 4;
  outcome.message = "No response";
  ServiceLog again(path);
  // An offset of -5400 seconds is one and a half hours west and must be written as -01:30, with
  // the minutes not carrying a sign of their own.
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
  // The mask 0777 drops the file type from st_mode and leaves the permission bits.
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
  ASSERT_EQ(stat((directory.Path() + "/state/type7402").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700U);
}

// The full-screen program's records carry the moment its calendar gives;
// a log it cannot write is kept to be said after the screen is gone.
TEST(ServiceLog, TheRecorderStampsFromItsCalendar) {
  TemporaryDirectory directory("type7402-log");
  // The calendar is given a date without a time of day, hence the expected stamp at midnight with
  // offset +00:00.
  FixedCalendar calendar(Date{2031, 7, 9});
  const std::string path = directory.Path() + "/service.log";
  ServiceLogRecorder recorder(path, calendar);
  recorder.Record(Operation("esn", MessageCode::kNone));
  EXPECT_TRUE(Read(path).starts_with(R"({"time":"2031-07-09T00:00:00+00:00",)")) << Read(path);
  EXPECT_EQ(recorder.Failure(), "");

  // A directory at the log's path makes opening it for writing fail, even for root.
  const std::string blocked = directory.Path() + "/blocked.log";
  mkdir(blocked.c_str(), 0700);
  ServiceLogRecorder unwritable(blocked, calendar);
  unwritable.Record(Operation("esn", MessageCode::kNone));
  // The recorder's caller gets no result from Record here; the message is fetched afterwards
  // through Failure.
  EXPECT_EQ(unwritable.Failure(), "type7402: service log: " + blocked + ": Is a directory");
}

TEST(ServiceLog, ALogThatCannotBeWrittenIsSaidOnce) {
  TemporaryDirectory directory("type7402-log");
  // A directory where the log should be: it can never be opened.
  const std::string path = directory.Path() + "/service.log";
  mkdir(path.c_str(), 0700);
  ServiceLog log(path);
  const Json record = OutcomeRecord(PortOutcome{});
  EXPECT_EQ(log.Record(record, At(0, 0, 0)), "type7402: service log: " + path + ": Is a directory");
  // The same object stays silent about a repeated failure, so a run with many operations does not
  // repeat the message.
  EXPECT_EQ(log.Record(record, At(0, 0, 0)), "");
  // An empty path turns logging off: nothing is written and no failure is reported.
  EXPECT_EQ(ServiceLog("").Record(record, At(0, 0, 0)), "") << "off";
}

// A log the disk takes only part of: RLIMIT_FSIZE cuts the write short as
// a full disk does.
TEST(ServiceLog, ARecordTheDiskCutsShortIsTakenBack) {
  TemporaryDirectory directory("type7402-log");
  const std::string path = directory.Path() + "/service.log";
  PortOutcome outcome;
  outcome.device = "/dev/ttyUSB0";
  outcome.command = "esn";
  ServiceLog log(path);
  ASSERT_EQ(log.Record(OutcomeRecord(outcome), At(0, 9, 0)), "");
  // The length of this whole record sets the limit below, and its bytes are what the file must
  // return to after the cut.
  const std::string first = Read(path);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the log can handle.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Leaves room for 40 more bytes. The time member alone nearly fills that, so the second record
  // starts to be written but cannot finish. Only the soft limit changes, which lets an
  // unprivileged process raise it again.
  small.rlim_cur = first.size() + 40;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string cut = log.Record(OutcomeRecord(outcome), At(0, 10, 0));
  const std::string again = log.Record(OutcomeRecord(outcome), At(0, 11, 0));
  // The limit covers any regular file this process writes, so it is lifted before the checks,
  // whose own output could otherwise be cut.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(cut, "type7402: service log: " + path + ": No space left on device");
  EXPECT_EQ(again, "") << "said once";
  // The 40 bytes that did fit are gone again; otherwise the next record would be joined to a
  // broken line.
  EXPECT_EQ(Read(path), first);
  // With room again the next record follows the last whole one.
  EXPECT_EQ(log.Record(OutcomeRecord(outcome), At(0, 12, 0)), "");
  const std::string now = Read(path);
  EXPECT_EQ(now.substr(0, first.size()), first);
  // Two line ends mean two whole records: the ones for hours 9 and 12, with nothing from the
  // failed hours 10 and 11.
  EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), 2);

  // A half line left by a crash is ended before the next record.
  std::ofstream(path, std::ios::app) << R"({"time":"2027)";
  EXPECT_EQ(log.Record(OutcomeRecord(outcome), At(0, 13, 0)), "");
  const std::string ended = Read(path);
  // The fragment keeps its bytes and gains a line end, so it spoils one line and the record for
  // hour 13 starts on its own.
  EXPECT_NE(ended.find("{\"time\":\"2027\n{\"time\":\"2027-01-02T13"), std::string::npos) << ended;
}

// The log and its directory must be the user's own and private, and never
// reached through a symbolic link; a refused log is said with its reason.
TEST(ServiceLog, OnlyAPrivateLogOfTheUsersOwnIsWritten) {
  struct Case {
    const char* name;
    // Puts the obstacle in place before the log is used; dir already exists with mode 0700, and
    // log does not exist yet.
    std::function<void(const std::string& dir, const std::string& log)> make;
    std::string reason;  // after "type7402: service log: "; DIR and LOG stand for the paths
    // Set where the setup needs root to give a file away. The expected text also names user 0 as
    // the rightful owner, which holds only in a run as root.
    bool rootOnly = false;
  };
  // Each case breaks one rule and leaves the others kept, so the reason in the message shows which
  // check refused the log.
  const Case cases[] = {
      {"a log opened to others",
       [](const std::string&, const std::string& log) {
         std::ofstream(log).close();
         // chmod sets the mode exactly, whereas the mode given at creation depends on the umask.
         chmod(log.c_str(), 0644);
       },
       "LOG: mode 0644 is wider than 0600"},
      {"a directory opened to others",
       [](const std::string& dir, const std::string&) { chmod(dir.c_str(), 0755); },
       "DIR: mode 0755 is wider than 0700"},
      {"a log that is a symbolic link",
       [](const std::string& dir, const std::string& log) {
         // The link's target is an ordinary file that exists, so following the link would succeed;
         // the refusal must come from noticing the link itself.
         std::ofstream(dir + "/elsewhere").close();
         EXPECT_EQ(symlink((dir + "/elsewhere").c_str(), log.c_str()), 0);
       },
       "LOG: a symbolic link"},
      {"a log that is a FIFO",
       [](const std::string&, const std::string& log) { mkfifo(log.c_str(), 0600); },
       "LOG: a FIFO, not a regular file"},
      {"another user's log",
       [](const std::string&, const std::string& log) {
         std::ofstream(log).close();
         // With a private mode the owner is the one thing left to object to.
         chmod(log.c_str(), 0600);
         EXPECT_EQ(chown(log.c_str(), 4321, 4321), 0);
       },
       "LOG: owned by user 4321, not by 0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.rootOnly && geteuid() != 0) continue;
    // A new directory for each case keeps one case's obstacle out of the next.
    TemporaryDirectory directory("type7402-log");
    const std::string dir = directory.Path() + "/type7402";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string log = dir + "/service.log";
    c.make(dir, log);
    std::string expected = c.reason;
    // Only the leading word is replaced, as the paths are not known until the temporary directory
    // exists.
    if (expected.starts_with("LOG")) expected.replace(0, 3, log);
    if (expected.starts_with("DIR")) expected.replace(0, 3, dir);
    ServiceLog serviceLog(log);
    EXPECT_EQ(serviceLog.Record(OutcomeRecord(PortOutcome{}), At(0, 0, 0)),
              "type7402: service log: " + expected);
  }
  // The directory reached through a link.
  TemporaryDirectory directory("type7402-log");
  const std::string real = directory.Path() + "/real";
  ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
  // The link has the name of the log's directory and leads to a private directory of the right
  // owner, so the link is the sole ground for refusal.
  ASSERT_EQ(symlink(real.c_str(), (directory.Path() + "/type7402").c_str()), 0);
  ServiceLog linked(directory.Path() + "/type7402/service.log");
  EXPECT_EQ(linked.Record(OutcomeRecord(PortOutcome{}), At(0, 0, 0)),
            "type7402: service log: " + directory.Path() +
                "/type7402: a symbolic link or not a directory");
  // The refusal must come before the log is created, or a file would be left behind the link.
  EXPECT_FALSE(std::filesystem::exists(real + "/service.log"));
}

TEST(ServiceLogListing, SelectedByEsnAndTime) {
  // The compare records differ in their differences member: 3 is listed as "3 bytes differ from"
  // the files and 0 as "match with" them. The escaped control character in one device name must
  // reach the table as a question mark, not as a raw escape, and the null esn leaves its column
  // blank.
  const std::string content =
      R"({"time":"2027-01-02T09:00:00+01:00","device":"/dev/ttyUSB0","command":"read",)"
      R"("files":["A.CNF"],"status":0,"message":null,"reason":null,"esn":"82/61/03/45729"})"
      "\n"
      "not json\n"
      R"({"time":"2027-01-03T08:30:00Z","device":"/dev/tty\u001bX","command":"compare",)"
      R"("files":["A.CNF","B.SAV"],"status":1,"message":null,"esn":"11/11/11/11111",)"
      R"("differences":3})"
      "\n"
      R"({"time":"2027-01-03T08:40:00Z","device":"/dev/ttyUSB0","command":"compare",)"
      R"("files":["A.CNF"],"status":0,"message":null,"esn":"11/11/11/11111","differences":0})"
      "\n"
      R"({"time":"2027-01-04T08:30:00Z","device":"/dev/ttyACM0","command":"program",)"
      R"("status":3,"message":"Unable to open Comport.","reason":"Permission denied","esn":null})"
      "\n";
  // A default query has no filter and asks for the table.
  LogQuery all;
  const LogListing table = ListServiceLog(content, all);
  EXPECT_EQ(table.out,
            "time                       device        command  status  esn             result\n"
            "2027-01-02T09:00:00+01:00  /dev/ttyUSB0  read     0       82/61/03/45729  done "
            "A.CNF\n"
            "2027-01-03T08:30:00Z       /dev/tty?X    compare  1       11/11/11/11111  3 bytes "
            "differ from A.CNF B.SAV\n"
            "2027-01-03T08:40:00Z       /dev/ttyUSB0  compare  0       11/11/11/11111  match with "
            "A.CNF\n"
            "2027-01-04T08:30:00Z       /dev/ttyACM0  program  3                       Unable to "
            "open Comport. (Permission denied)\n");
  // The unreadable line is counted and skipped; the records after it are still listed.
  EXPECT_EQ(table.err, "type7402: service log: 1 line is not an operation's record\n");

  const std::vector<std::string> byEsn = {"--esn=82/61/03/45729", "--json"};
  const LogListing one = ListServiceLog(content, ParseLogQuery(byEsn));
  EXPECT_TRUE(one.out.starts_with(R"({"time":"2027-01-02T09:00:00+01:00",)")) << one.out;
  // One line in all: the JSON form has no heading row.
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 1);

  // 09:00 at +01:00 is 08:00 UTC, so the records of 08:30Z and 08:40Z are late enough. Compared as
  // text they would seem earlier than 09:00 and be lost.
  const std::vector<std::string> since = {"--since=2027-01-03T09:00:00+01:00"};
  const LogListing later = ListServiceLog(content, ParseLogQuery(since));
  // The heading and three records.
  EXPECT_EQ(std::count(later.out.begin(), later.out.end(), '\n'), 4) << later.out;
  // The trailing space ties the search to the command column of the record that must be left out.
  EXPECT_EQ(later.out.find("read "), std::string::npos);
}

// Nothing listed is said on stderr, so that an empty answer is not taken
// for a failure to look; stdout stays empty for a script.
TEST(ServiceLogListing, NothingListedIsSaid) {
  const std::string record =
      R"({"time":"2027-01-02T09:00:00Z","device":"/dev/ttyUSB0","command":"esn",)"
      R"("status":0,"esn":"82/61/03/45729"})"
      "\n";
  const struct {
    const char* name;
    std::string content;
    std::vector<std::string> parameters;
    // Repeats the filters as typed and in their order, but leaves out --json, which selects
    // nothing.
    const char* err;
  } cases[] = {
      {"an empty log", "", {}, "type7402: service log: no operation recorded yet\n"},
      {"an empty log, --json",
       "",
       {"--json"},
       "type7402: service log: no operation recorded yet\n"},
      {"another telephone",
       record,
       {"--esn=11111111111"},
       "type7402: service log: no operation matches --esn=11111111111\n"},
      {"too late, --json",
       record,
       {"--json", "--since=2999-01-01", "--esn=82610345729"},
       "type7402: service log: no operation matches --since=2999-01-01 --esn=82610345729\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LogListing listing = ListServiceLog(c.content, ParseLogQuery(c.parameters));
    EXPECT_EQ(listing.out, "");
    EXPECT_EQ(listing.err, c.err);
    // Finding nothing is a valid answer, so the status stays that of success.
    EXPECT_EQ(listing.status, 0);
  }
}

TEST(ServiceLogListing, RefusedQueries) {
  // 2027-13-01 and 2027-02-30 have the right shape but name no real day, so the date must be
  // checked against the calendar and not just for digits. The refusal is returned as text in the
  // query.
  for (const char* parameter :
       {"--esn=", "--since=yesterday", "--since=2027-13-01", "--since=2027-02-30", "--all", "X"}) {
    SCOPED_TRACE(parameter);
    const std::vector<std::string> parameters = {parameter};
    EXPECT_NE(ParseLogQuery(parameters).refusal, "");
  }
}

// The lines --json prints and the service log records, byte for byte: what
// a script or a later reader of the log relies on.
TEST(OutcomeLines, ScriptAndLogLinesByteForByte) {
  PortOutcome outcome;
  outcome.device = "/dev/ttyUSB0";
  outcome.byId = "/dev/serial/by-id/usb-FTDI_A1";
  outcome.command = "compare";
  outcome.files = {"A.CNF", "B.SAV"};
  outcome.status = 1;
  outcome.esn = "82/61/03/45729";
  CompareVerdicts verdicts;
  verdicts.customerData = true;
  verdicts.countryData = false;
  // The lines carry the number of entries, not the entries themselves, so three default ones give
  // "differences":3.
  verdicts.differences.resize(3);
  outcome.verdicts = verdicts;
  // One record feeds both forms, which differ in their members: the script line leaves out by_id
  // and files and adds file, while the log line puts the time first and has no file.
  const Json record = OutcomeRecord(outcome);
  EXPECT_EQ(JsonLine(ScriptRecord(record)),
            R"({"device":"/dev/ttyUSB0","command":"compare","status":1,"message":null,)"
            R"("reason":null,"esn":"82/61/03/45729","verdicts":{"customer_data":true,)"
            R"("country_data":false,"alternative_texts":null},"differences":3,"file":null})");
  EXPECT_EQ(JsonLine(LogRecord(record, "2027-01-02T09:00:00+01:00")),
            R"({"time":"2027-01-02T09:00:00+01:00","device":"/dev/ttyUSB0",)"
            R"("by_id":"/dev/serial/by-id/usb-FTDI_A1","command":"compare",)"
            R"("files":["A.CNF","B.SAV"],"status":1,"message":null,"reason":null,)"
            R"("esn":"82/61/03/45729","verdicts":{"customer_data":true,"country_data":false,)"
            R"("alternative_texts":null},"differences":3})");
}

// Text from outside (a device name, a system's reason) in a line: escaped
// where JSON needs it, and never anything but valid UTF-8.
TEST(OutcomeLines, OutsideTextEscapedByteForByte) {
  struct Case {
    const char* name;
    std::string text;
    // Without the surrounding quotes, which are added below.
    std::string written;
  };
  // Delete (7F) is escaped although it is ASCII, but the C1 control U+0085 is kept, since its
  // bytes C2 85 are valid UTF-8.
  const Case cases[] = {
      {"quote and backslash", "a\"b\\c", R"(a\"b\\c)"},
      {"line end, tab, return", "a\nb\tc\rd", R"(a\nb\tc\rd)"},
      {"backspace and form feed", "a\bb\fc", R"(a\bb\fc)"},
      {"escape and delete", "\x1b[2J\x7f", R"(\u001b[2J\u007f)"},
      {"UTF-8 kept", "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x98\x80",
       "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"C1 control kept", "a\xC2\x85z", "a\xC2\x85z"},
      {"stray byte", "a\xFFz", "a\xEF\xBF\xBDz"},
      {"overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut before ASCII", "\xE2\x82z", "\xEF\xBF\xBDz"},
      {"cut at the end", "a\xC3", "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortOutcome outcome;
    // The same text goes into two members, so both are shown to pass through the same escaping.
    outcome.device = c.text;
    outcome.command = "esn";
    outcome.status = 3;
    outcome.reason = c.text;
    const std::string written = "\"" + c.written + "\"";
    EXPECT_EQ(JsonLine(ScriptRecord(OutcomeRecord(outcome))),
              R"({"device":)" + written + R"(,"command":"esn","status":3,"message":null,)" +
                  R"("reason":)" + written +
                  R"(,"esn":null,"verdicts":null,"differences":null,"file":null})");
  }
}

// `log --json` writes each chosen line again as the program reads it.
TEST(ServiceLogListing, JsonWritesEachLineAgain) {
  const std::string content =
      R"({"time":"2027-01-02T09:00:00Z", "device":"/dev/tty\u001bX\u00e9\ud83d\ude00\/",)"
      "\"reason\":\"K\xC3\xB6ln\",\"status\":0,\"files\":[]}\n";
  LogQuery query;
  query.json = true;
  EXPECT_EQ(ListServiceLog(content, query).out,
            "{\"time\":\"2027-01-02T09:00:00Z\",\"device\":\"/dev/tty\\u001bX\xC3\xA9"
            "\xF0\x9F\x98\x80/\",\"reason\":\"K\xC3\xB6ln\",\"status\":0,\"files\":[]}\n");
}

}  // namespace
}  // namespace type7402
