// The command line of the commands without the screen: what is taken, and
// every refusal as the one line it prints.
#include "shell/batch/batch_command.h"

#include <gtest/gtest.h>

#include <map>

#include "phone/operations/operation_core.h"
#include "platform/serial/device_identity.h"
#include "shell/batch/batch_port.h"
#include "shell/batch/batch_progress.h"

namespace type7402 {
namespace {

using Words = std::vector<std::string>;

TEST(BatchCommand, CommandWordsAreExactAndLowerCase) {
  for (const char* word : {"read", "program", "compare", "esn", "export", "import", "clear"}) {
    ASSERT_TRUE(BatchVerbNamed(word).has_value()) << word;
    EXPECT_EQ(BatchVerbName(*BatchVerbNamed(word)), word);
  }
  for (const char* word : {"READ", "Esn", "--esn", "/com1", "reads", ""}) {
    EXPECT_FALSE(BatchVerbNamed(word).has_value()) << word;
  }
}

TEST(BatchCommand, AWordThatIsNoCommandIsNamedWithTheCommands) {
  EXPECT_EQ(UnknownCommandLine("reed"),
            "type7402: unknown command \"reed\" (commands: read, program, compare, esn, export, "
            "import, clear, log)");
  EXPECT_NE(UnknownCommandLine("READ"), "");
  // Command words run their command; switches, options, file names and a
  // lone letter are the full-screen program's.
  for (const char* parameter : {"read", "clear", "/com1", "--demo", "x.cnf", "M", "com1", ""}) {
    EXPECT_EQ(UnknownCommandLine(parameter), "") << parameter;
  }
}

TEST(BatchCommand, TakesPortsFilesAndOptionsAsGiven) {
  // An option's value may follow an equals sign or be the next word. The word after --port is its
  // value even when it ends like the switches /M or /D05, and words that belong to no option
  // become files in the order given. The two digits 05 give the number 5.
  const BatchCommand command = ParseBatchCommand(
      BatchVerb::kProgram, Words{"--port=/dev/ttyUSB0", "TYPE7402.CNF", "--delay", "05", "--port",
                                 "/media/x/M/D05", "station/D05.sav", "--trace=t.log", "--yes"});
  EXPECT_EQ(command.refusal, "");
  EXPECT_EQ(command.ports, (Words{"/dev/ttyUSB0", "/media/x/M/D05"}));
  EXPECT_EQ(command.files, (Words{"TYPE7402.CNF", "station/D05.sav"}));
  EXPECT_EQ(command.delayFactor, 5);
  EXPECT_EQ(command.traceFile, "t.log");
  EXPECT_FALSE(command.noTexts);
  EXPECT_EQ(
      ParseBatchCommand(BatchVerb::kProgram, Words{"--port=a", "--texts=T.SAV", "A"}).textsFile,
      "T.SAV");
  EXPECT_TRUE(ParseBatchCommand(BatchVerb::kProgram, Words{"--port=a", "--no-texts", "A"}).noTexts);
  EXPECT_TRUE(
      ParseBatchCommand(BatchVerb::kProgram, Words{"--port=a", "--blank-texts", "A"}).blankTexts);

  EXPECT_EQ(ParseBatchCommand(BatchVerb::kEsn, Words{"--port=a"}).delayFactor, 18);
  EXPECT_EQ(ParseBatchCommand(BatchVerb::kClear, Words{"--port=a", "--yes"}).refusal, "");
  EXPECT_EQ(ParseBatchCommand(BatchVerb::kRead, Words{"--port=a", "--delay=99", "x"}).delayFactor,
            99);
  const BatchCommand compare = ParseBatchCommand(
      BatchVerb::kCompare, Words{"--port", "a", "--list", "--json", "--esn", "--no-log", "A"});
  EXPECT_EQ(compare.refusal, "");
  EXPECT_TRUE(compare.listDifferences && compare.json && compare.readEsn);
  EXPECT_FALSE(compare.serviceLog);
  EXPECT_EQ(compare.files, Words{"A"});
}

TEST(BatchCommand, RefusalsSayWhatIsWrong) {
  struct Case {
    BatchVerb verb;
    Words parameters;
    const char* refusal;
  };
  // Ranges of remote ports are expanded before the checks: 7001-7002 followed by 7002 repeats
  // 7002, and 1-2 counts as two ports for a read. A word that starts with two dashes is not taken
  // as the value of the option before it, so --port --json lacks a device. An option of another
  // command, such as --list for a read, is refused as unknown, while the text options get a
  // refusal that names the command they belong to.
  const Case cases[] = {
      {BatchVerb::kEsn, {}, "esn needs --port=DEVICE"},
      {BatchVerb::kProgram, {"A.SAV"}, "program needs --port=DEVICE"},
      {BatchVerb::kRead, {"--port=a", "--port=b", "X.SAV"}, "read takes one --port"},
      {BatchVerb::kExport, {"--port=a", "--port=b", "X.TXT"}, "export takes one --port"},
      {BatchVerb::kEsn, {"--port=a", "--port=a"}, "--port=a given twice"},
      {BatchVerb::kEsn,
       {"--port=rfc2217://b:7001-7002", "--port", "rfc2217://b:7002"},
       "--port=rfc2217://b:7002 given twice"},
      {BatchVerb::kEsn,
       {"--port=rfc2217://b:99999"},
       "rfc2217://b:99999: the port 99999 is not in 1-65535"},
      {BatchVerb::kEsn, {"--port=rfc2217://b:x"}, "rfc2217://b:x: the port x is not a number"},
      {BatchVerb::kRead, {"--port=rfc2217://b:1-2", "X.SAV"}, "read takes one --port"},
      {BatchVerb::kEsn, {"--port="}, "--port needs a device"},
      {BatchVerb::kEsn, {"--port"}, "--port needs a device"},
      {BatchVerb::kEsn, {"--port=a", "--com1=b"}, "unknown option --com1 for esn"},
      {BatchVerb::kEsn, {"--port=a", "--help"}, "unknown option --help for esn"},
      {BatchVerb::kEsn, {"--port=a", "--jso"}, "unknown option --jso for esn"},
      {BatchVerb::kRead, {"--port=a", "--list", "A"}, "unknown option --list for read"},
      {BatchVerb::kEsn, {"--port", "--json"}, "--port needs a device"},
      {BatchVerb::kEsn, {"--port=a", "--json=1"}, "--json takes no value"},
      {BatchVerb::kEsn, {"--port=a", "--delay=5"}, "--delay needs two digits, 00 to 99"},
      {BatchVerb::kEsn, {"--port=a", "--delay=123"}, "--delay needs two digits, 00 to 99"},
      {BatchVerb::kEsn, {"--port=a", "--delay=1x"}, "--delay needs two digits, 00 to 99"},
      {BatchVerb::kEsn, {"--port=a", "--delay"}, "--delay needs two digits, 00 to 99"},
      {BatchVerb::kEsn, {"--port=a", "--trace="}, "--trace needs a file"},
      {BatchVerb::kClear, {"--port=a", "--yes=no"}, "--yes takes no value"},
      {BatchVerb::kRead, {"--port=a"}, "read needs a FILE"},
      {BatchVerb::kRead, {"--port=a", "A", "B"}, "read takes one FILE"},
      {BatchVerb::kProgram, {"--port=a"}, "program needs a FILE"},
      {BatchVerb::kCompare, {"--port=a"}, "compare needs a FILE"},
      {BatchVerb::kImport, {"--port=a"}, "import needs a FILE"},
      {BatchVerb::kImport, {"--port=a", "A", "B"}, "import takes one FILE"},
      {BatchVerb::kExport, {"--port=a"}, "export needs a FILE"},
      {BatchVerb::kEsn, {"--port=a", "A"}, "esn takes no FILE"},
      {BatchVerb::kClear, {"--port=a", "--yes", "A"}, "clear takes no FILE"},
      {BatchVerb::kClear,
       {"--port=a"},
       "clear empties the telephone's short numbers: confirm with --yes"},
      {BatchVerb::kProgram, {"--port=a", "--texts=", "A"}, "--texts needs a file"},
      {BatchVerb::kProgram, {"--port=a", "--no-texts=1", "A"}, "--no-texts takes no value"},
      {BatchVerb::kProgram,
       {"--port=a", "--no-texts", "--texts=T.SAV", "A"},
       "--texts=FILE and --no-texts exclude each other"},
      {BatchVerb::kCompare,
       {"--port=a", "--no-texts", "A"},
       "--texts and --no-texts are options of program"},
      {BatchVerb::kRead,
       {"--port=a", "--texts=T", "A"},
       "--texts and --no-texts are options of program"},
      {BatchVerb::kProgram, {"--port=a", "--blank-texts=1", "A"}, "--blank-texts takes no value"},
      {BatchVerb::kCompare,
       {"--port=a", "--blank-texts", "A"},
       "--blank-texts is an option of program"},
      {BatchVerb::kProgram,
       {"--port=a", "--blank-texts", "--no-texts", "A"},
       "--blank-texts and --no-texts exclude each other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    const std::string refusal = ParseBatchCommand(c.verb, c.parameters).refusal;
    EXPECT_EQ(refusal, std::string("type7402: ") + c.refusal + " (try --help)");
  }
}

// A read into a configuration name is a whole snapshot; --no-texts leaves
// the texts out of a program.
TEST(BatchCommand, AreasOfEachCommand) {
  struct Case {
    BatchVerb verb;
    Words parameters;
    AreaSet areas;
  };
  // The file name decides what a read fetches: snap.cnf and R1.CNF.SAV both add area 5 to areas 1
  // and 3, so the match ignores case and the extension need not come last. A.SAV is no such name,
  // yet program and compare take all three areas for it; --no-texts then takes area 5 away from
  // program.
  const Case cases[] = {
      {BatchVerb::kRead, {"--port=a", "STATION1.SAV"}, {1, 3}},
      {BatchVerb::kRead, {"--port=a", "snap.cnf"}, {1, 3, 5}},
      {BatchVerb::kRead, {"--port=a", "R1.CNF.SAV"}, {1, 3, 5}},
      {BatchVerb::kProgram, {"--port=a", "A.SAV"}, {1, 3, 5}},
      {BatchVerb::kProgram, {"--port=a", "--no-texts", "A.SAV"}, {1, 3}},
      {BatchVerb::kCompare, {"--port=a", "A.SAV"}, {1, 3, 5}},
      {BatchVerb::kEsn, {"--port=a"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters.back());
    const BatchCommand command = ParseBatchCommand(c.verb, c.parameters);
    ASSERT_EQ(command.refusal, "");
    EXPECT_EQ(BatchAreas(command), c.areas);
  }
}

TEST(BatchCommand, ARangeOfRemotePortsIsOnePortEach) {
  const BatchCommand command = ParseBatchCommand(
      BatchVerb::kEsn, Words{"--port=/dev/ttyUSB0", "--port=rfc2217://bench2:7001-7003"});
  ASSERT_EQ(command.refusal, "");
  EXPECT_EQ(command.ports, (Words{"/dev/ttyUSB0", "rfc2217://bench2:7001", "rfc2217://bench2:7002",
                                  "rfc2217://bench2:7003"}));
}

// Remote ports are told apart by the address the resolver gives.
TEST(BatchCommand, TwoNamesOfOneServerAreRefused) {
  // localhost may resolve to the IPv4 or the IPv6 loopback address. The list holds both with port
  // 7001, so a clash comes out either way, but with a different partner, which is why only the
  // start of the refusal is compared.
  EXPECT_EQ(SameDeviceRefusal({"rfc2217://localhost:7001", "rfc2217://127.0.0.1:7002",
                               "rfc2217://[::1]:7001", "rfc2217://127.0.0.1:7001"},
                              IdentifyDevice)
                .find("type7402: --port=rfc2217://"),
            0U);
  // A host name that cannot be resolved has no identity and clashes with nothing, and one address
  // with two ports counts as two devices.
  EXPECT_EQ(SameDeviceRefusal({"rfc2217://127.0.0.1:7001", "rfc2217://127.0.0.1:7002",
                               "rfc2217://nosuchhost.invalid:7001"},
                              IdentifyDevice),
            "");
}

TEST(BatchCommand, TwoNamesOfOneDeviceAreRefused) {
  // Two names of the same device, and a name that leads nowhere.
  const std::map<std::string, DeviceIdentity> devices = {
      {"/dev/ttyUSB0", {true, 0xBC00, 0, {}}},
      {"/dev/serial/by-id/usb-X-if00-port0", {true, 0xBC00, 0, {}}},
      {"/dev/ttyUSB1", {true, 0xBC01, 0, {}}},
      {"/tmp/a", {false, 0x803, 12, {}}},
      {"/tmp/b", {false, 0x803, 13, {}}},
  };
  // The two names of ttyUSB0 share every field, while /tmp/a and /tmp/b differ in one number
  // alone, 12 against 13. A path outside the map gives no identity.
  const DeviceIdentifier identify = [&devices](const std::string& path) {
    const auto found = devices.find(path);
    return found == devices.end() ? std::nullopt : std::optional<DeviceIdentity>(found->second);
  };
  // The clashing pair is named in the order of the command line, so the longer name comes first;
  // ttyUSB1, which stands ahead of both, has no partner and is left out.
  EXPECT_EQ(SameDeviceRefusal(
                {"/dev/ttyUSB1", "/dev/serial/by-id/usb-X-if00-port0", "/dev/ttyUSB0"}, identify),
            "type7402: --port=/dev/serial/by-id/usb-X-if00-port0 and --port=/dev/ttyUSB0 are the "
            "same device");
  EXPECT_EQ(SameDeviceRefusal({"/dev/ttyUSB0", "/dev/ttyUSB1", "/tmp/a", "/tmp/b"}, identify), "");
  // Two paths without an identity must not be taken for equal just because both lookups came back
  // empty.
  EXPECT_EQ(SameDeviceRefusal({"/dev/none1", "/dev/none2"}, identify), "");
}

TEST(BatchCommand, PortsAreBoundedByTheOpenFileLimit) {
  struct Case {
    std::size_t ports;
    std::uint64_t openFileLimit;
    const char* refusal;
  };
  // The bound is the smaller of 1024 and the open-file limit less 16. A limit of 1024 leaves 1008,
  // so 1008 ports pass and 1009 do not; a limit of 10 gives 0 and not a wrapped unsigned number.
  // With a limit of 1048576 the fixed 1024 decides, and the refusal says so in place of naming
  // ulimit.
  const Case cases[] = {
      {1024, 1u << 20, ""},
      {1025, 1u << 20, "type7402: 1025 ports given; at most 1024 at once (1024 is the most)"},
      {1008, 1024, ""},
      {1009, 1024,
       "type7402: 1009 ports given; at most 1008 at once (the open-file limit, ulimit -n, is "
       "1024)"},
      {1, 10, "type7402: 1 ports given; at most 0 at once (the open-file limit, ulimit -n, is 10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ports);
    EXPECT_EQ(PortCountRefusal(c.ports, c.openFileLimit), c.refusal);
  }
}

TEST(BatchCommand, StatusOfEachFailureClass) {
  // Six codes share status 6 and the three save failures share 7, so the status alone does not
  // tell these apart; no response and a wrong telephone have 4 and 5 to themselves.
  const std::pair<MessageCode, int> cases[] = {
      {MessageCode::kNone, 0},
      {MessageCode::kNoResponse, 4},
      {MessageCode::kWrongTelephone, 5},
      {MessageCode::kUnexpectedResponse, 6},
      {MessageCode::kReceiveError, 6},
      {MessageCode::kTransmitError, 6},
      {MessageCode::kWriteDataError, 6},
      {MessageCode::kNoSerialNumber, 6},
      {MessageCode::kCountryDataErrors, 6},
      {MessageCode::kSaveOpenFailed, 7},
      {MessageCode::kSaveWriteFailed, 7},
      {MessageCode::kSaveCloseFailed, 7},
  };
  for (const auto& [code, status] : cases) {
    EXPECT_EQ(BatchStatus(code), status) << static_cast<int>(code);
  }
}

// The time left: line bytes at 60 a second, the pauses after short frames
// still to come, the 63 ticks (3.46 s) of the end; a write counts the areas
// still to come, so the estimate only falls.
TEST(BatchProgress, SecondsLeftCountTheWholeWriteAndNeverRise) {
  std::vector<ProgressReport> reports;
  const auto sink = [&reports](const ProgressReport& report) { reports.push_back(report); };

  // The write needs no clock: its estimate comes from the planned bytes and pauses alone, so the
  // clock argument is null.
  BatchProgress writing("Writing", true, sink, nullptr);
  // Customer Data 158 line bytes, two Country records of 2 x 142, texts 736.
  writing.WritePlanned(158 + 568 + 736, 0);
  writing.AreaStarted(OperationArea::kCustomerData, 1, 158);
  writing.FrameDone(1, 0);
  writing.AreaStarted(OperationArea::kCountryData, 4, 568);
  // The second argument is the area's bytes still to go: 426 is three records of 142. With the 736
  // of the texts that makes 1162 bytes, 19.37 s at 60 a second, and 22.83 s with the end.
  writing.FrameDone(1, 426);
  writing.AreaStarted(OperationArea::kAlternativeTexts, 4, 736);
  writing.FrameDone(4, 0);
  // Seconds left are rounded up: 27.83 shows as 28, 25.19 as 26, and the 3.46 s that remain after
  // the last frame as 4.
  const std::vector<std::string> expected = {
      "Writing Customer Data 0/1, 28 s left",      // 24.37 + 3.46
      "Writing Customer Data 1/1, 26 s left",      // 21.73 + 3.46
      "Writing Country Data 0/4, 26 s left",       // the same bytes to go
      "Writing Country Data 1/4, 23 s left",       // 19.37 + 3.46
      "Writing Alternative Texts 0/4, 16 s left",  // 12.27 + 3.46
      "Writing Alternative Texts 4/4, 4 s left",
  };
  ASSERT_EQ(reports.size(), expected.size());
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(FormatProgress(reports[i]), expected[i]);
    if (i > 0) {
      EXPECT_LE(reports[i].secondsLeft, reports[i - 1].secondsLeft);
    }
  }

  // 99 empty records: 26.4 s of bytes, 99 pauses of 18 x 18 ms (32.08 s).
  reports.clear();
  BatchProgress clearing("Writing", true, sink, nullptr);
  // 1584 bytes take 26.4 s and 99 pauses of 324 ms take 32.08 s; with the 3.46 s of the end that
  // is 61.94, shown as 62.
  clearing.WritePlanned(99 * 16, 99 * 18 * 18);
  clearing.AreaStarted(OperationArea::kShortNumbers, 99, 99 * 16);
  // Tells how much of the planned pauses belongs to this area. It makes a report of its own, still
  // at 62 s, so the pauses are not added to the plan a second time.
  clearing.AreaPauses(99 * 18 * 18);
  // One record is left: its 16 bytes are 0.27 s and its one pause 0.32 s, so the area's pauses
  // shrink with the frames still to come.
  clearing.FrameDone(98, 16);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(FormatProgress(reports[0]), "Writing Short Numbers 0/99, 62 s left");
  EXPECT_EQ(FormatProgress(reports[1]), "Writing Short Numbers 0/99, 62 s left");
  EXPECT_EQ(FormatProgress(reports[2]), "Writing Short Numbers 98/99, 5 s left");  // 4.05
}

// Where the telephone decides how much comes, a read shows what came and
// the time it took, never a time left that is a guess.
TEST(BatchProgress, ReadsOfTheTelephonesLengthShowFramesAndSecondsSoFar) {
  std::vector<ProgressReport> reports;
  const auto sink = [&reports](const ProgressReport& report) { reports.push_back(report); };
  std::uint64_t nowMs = 5000;
  BatchProgress reading("Reading", false, sink, [&nowMs] { return nowMs; });
  // A record of known length still counts down during a read: 158 bytes take 2.63 s, which with
  // the end makes 6.09, shown as 7.
  reading.AreaStarted(OperationArea::kCustomerData, 1, 158);
  reading.AreaStarted(OperationArea::kShortNumbers, 99, 4752);
  // Time so far is rounded down, unlike time left: 1500 ms shows as 1 s and 4100 ms as 4 s.
  nowMs += 1500;
  reading.FrameDone(1, 4700);
  nowMs += 2600;
  reading.FrameDone(3, 4600);
  // With a total of 0 there is nothing to count, so the line has no frame numbers, and only the
  // 3.46 s of the end remain.
  reading.AreaStarted(OperationArea::kSerialNumber, 0, 0);
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_EQ(FormatProgress(reports[0]), "Reading Customer Data 0/1, 7 s left");
  EXPECT_EQ(FormatProgress(reports[1]), "Reading Short Numbers 0 frames, 0 s so far");
  EXPECT_EQ(FormatProgress(reports[2]), "Reading Short Numbers 1 frame, 1 s so far");
  EXPECT_EQ(FormatProgress(reports[3]), "Reading Short Numbers 3 frames, 4 s so far");
  EXPECT_EQ(FormatProgress(reports[4]), "Reading Electrical Snr., 4 s left");

  BatchProgress comparing("Comparing", false, sink, [&nowMs] { return nowMs; });
  // The clock stands at 9100 by now, yet the new object shows 0 s: it counts from a start of its
  // own, not from the clock's zero.
  comparing.AreaStarted(OperationArea::kCountryData, 16, 2272);
  EXPECT_EQ(FormatProgress(reports.back()), "Comparing Country Data 0 frames, 0 s so far");
}

TEST(BatchProgress, ReportsCrossBetweenProcessesWhole) {
  const ProgressReport report{"Comparing Alternative Texts", 2, 4, 7, false, 0};
  EXPECT_EQ(DecodeProgress(EncodeProgress(report))->caption, report.caption);
  EXPECT_EQ(DecodeProgress(EncodeProgress(report))->secondsLeft, 7u);
  const ProgressReport open{"Reading Country Data", 5, 16, 0, true, 3};
  const std::optional<ProgressReport> decoded = DecodeProgress(EncodeProgress(open));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(FormatProgress(*decoded), "Reading Country Data 5 frames, 3 s so far");
  // The encoded form has six fields separated by tabs: caption, frames done, frames in all,
  // seconds left, a flag for an open length, and seconds so far. Refused here are a line of three
  // fields, a letter where a number belongs, and a flag that is neither 0 nor 1.
  EXPECT_FALSE(DecodeProgress("Writing\t1\t2").has_value());
  EXPECT_FALSE(DecodeProgress("Writing\t1\tx\t3\t0\t0").has_value());
  EXPECT_FALSE(DecodeProgress("Writing\t1\t2\t3\t2\t0").has_value());
}

}  // namespace
}  // namespace type7402
