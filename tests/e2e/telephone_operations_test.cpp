#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>

#include "program_run.h"

namespace {

// Customer Data bytes 57..60 as the configuration file's load stamps them.
std::vector<std::uint8_t> TodaysStamp() {
  // The stamp is in local time, one decimal digit to a byte: March 2026 gives 2, 6, 0, 3. tm_mon
  // counts from 0, hence the added 1.
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  const int year = (local.tm_year + 1900) % 100;
  const int month = local.tm_mon + 1;
  return {static_cast<std::uint8_t>(year / 10), static_cast<std::uint8_t>(year % 10),
          static_cast<std::uint8_t>(month / 10), static_cast<std::uint8_t>(month % 10)};
}

TEST(TelephoneOperations, ReadFillsMemoryFromTheTelephone) {
  ProgramRun run(WithoutConfigFile());
  ASSERT_TRUE(run.Terminal().WaitForText("Unable to open LOAD file.", 10000));
  ASSERT_TRUE(run.Dismiss("Unable to open LOAD file."));
  // The starting point for the comparison below: the first flag must change from N to Y through
  // the read alone.
  ASSERT_NE(run.Terminal().Screen().find("Country 1 used  N  N"), std::string::npos);

  ASSERT_TRUE(run.RunOperation(keys::kF2)) << run.Terminal().Screen();
  const std::string screen = run.Terminal().Screen();
  // The telephone's bytes 0..3 are 12, 0, 0, 12; bytes 16.. its own number.
  EXPECT_NE(screen.find("Country 1 used  Y  N"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Country 2 used  N  Y"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Bytes  16- 31  0A 01 07 01 05 05 05 0A 01 02 03 00"), std::string::npos)
      << screen;
  EXPECT_EQ(run.Violations(), "");
  EXPECT_EQ(run.Quit(), 0);
}

TEST(TelephoneOperations, ProgramWritesMemoryIntoTheTelephonesState) {
  ProgramRun run({});
  ASSERT_TRUE(run.WaitResting());
  // Taken before the confirmation, as the sections compared below need the state from before the
  // transfer.
  const std::string before = run.Phone().State();
  run.Terminal().Type(keys::kF3);
  ASSERT_TRUE(run.Terminal().WaitForText("Are you sure (Y/N) ?", 5000));
  ASSERT_TRUE(run.RunOperation("y")) << run.Terminal().Screen();

  // The loaded configuration carries today's stamp, which now is in the
  // telephone too; the Country records and texts came back unchanged.
  const std::string after = run.Phone().State();
  const auto customer = StateSection(after, "customer");
  // The size is checked first because the iterators below reach up to offset 61.
  ASSERT_EQ(customer.size(), 77u);
  EXPECT_EQ(std::vector<std::uint8_t>(customer.begin() + 57, customer.begin() + 61), TodaysStamp());
  EXPECT_EQ(customer[0], 12);
  // The customer section is left out of this comparison, since its stamp is expected to change.
  for (const char* section : {"country 0", "country 1", "country 2", "texts"}) {
    SCOPED_TRACE(section);
    EXPECT_EQ(StateSection(after, section), StateSection(before, section));
  }
  const std::string log = run.Phone().Log();
  EXPECT_NE(log.find("stored block 1 (77 bytes in 1 frames)"), std::string::npos) << log;
  EXPECT_NE(log.find("stored block 5 (720 bytes in 4 frames)"), std::string::npos) << log;
  EXPECT_EQ(run.Violations(), "");
  EXPECT_EQ(run.Quit(), 0);
}

// The configuration's load stamps today's date, which the telephone does not
// hold until it is programmed: the stamp tells when, not what, so the first
// Compare matches already, and so does one after Program.
TEST(TelephoneOperations, CompareMatchesWhateverDateTheTelephoneWasProgrammed) {
  ProgramRun run({});
  ASSERT_TRUE(run.WaitResting());
  TerminalDriver& terminal = run.Terminal();
  const auto compareMatches = [&run, &terminal] {
    terminal.Type(keys::kF4);
    ASSERT_TRUE(terminal.WaitForText("Press Any Key", 30000)) << terminal.Screen();
    EXPECT_NE(terminal.Screen().find("Customer Data match"), std::string::npos)
        << terminal.Screen();
    EXPECT_NE(terminal.Screen().find("Country Data match"), std::string::npos);
    EXPECT_NE(terminal.Screen().find("Alter. Texts match"), std::string::npos);
    ASSERT_TRUE(run.Dismiss("Press Any Key"));
  };
  compareMatches();

  terminal.Type(keys::kF3);
  ASSERT_TRUE(terminal.WaitForText("Are you sure (Y/N) ?", 5000));
  ASSERT_TRUE(run.RunOperation("y")) << terminal.Screen();
  compareMatches();
  EXPECT_EQ(run.Violations(), "");
  EXPECT_EQ(run.Quit(), 0);
}

TEST(TelephoneOperations, EsnShowsTheTelephonesSerialNumber) {
  ProgramRun run({});
  ASSERT_TRUE(run.WaitResting());
  // The serial number is asked from the telephone after the key is typed, so the box gets the long
  // timeout of a line operation.
  run.Terminal().Type(keys::kF5);
  ASSERT_TRUE(run.Terminal().WaitForText("Press Any Key", 30000)) << run.Terminal().Screen();
  const std::string screen = run.Terminal().Screen();
  EXPECT_NE(screen.find("The ESN in the telephone is"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Dec. : 82/61/03/45729"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Hex. : Not readable"), std::string::npos) << screen;
  ASSERT_TRUE(run.Dismiss("Press Any Key"));
  EXPECT_EQ(run.Violations(), "");
  EXPECT_EQ(run.Quit(), 0);
}

// Programming at the real line speed, where the program's waits leave the
// telephone time to take a 200-byte frame at 600 baud and answer, and over
// a line with stray bytes before every acknowledge, which the program skips.
TEST(TelephoneOperations, ProgramWorksOverASlowOrNoisyLine) {
  const std::vector<std::string> lines[] = {{"--pace"}, {"--fault", "garbage"}};
  for (const std::vector<std::string>& options : lines) {
    SCOPED_TRACE(options.back());
    ProgramRun::Setup setup;
    setup.phoneOptions = options;
    ProgramRun run(setup);
    ASSERT_TRUE(run.WaitResting());
    run.Terminal().Type(keys::kF3);
    ASSERT_TRUE(run.Terminal().WaitForText("Are you sure (Y/N) ?", 5000));
    // Twice the usual timeout, for the paced line: the three blocks checked below hold 935 bytes,
    // which take more than 12 seconds at 600 baud even without framing and waits.
    ASSERT_TRUE(run.RunOperation("y", 60000)) << run.Terminal().Screen();
    const std::string log = run.Phone().Log();
    EXPECT_NE(log.find("stored block 1 (77 bytes in 1 frames)"), std::string::npos) << log;
    EXPECT_NE(log.find("stored block 3 (138 bytes in 2 frames)"), std::string::npos) << log;
    EXPECT_NE(log.find("stored block 5 (720 bytes in 4 frames)"), std::string::npos) << log;
    EXPECT_EQ(run.Violations(), "");
    EXPECT_EQ(run.Quit(), 0);
  }
}

struct FaultCase {
  const char* name;
  std::vector<std::string> phoneOptions;
  std::string_view shortcut;
  const char* message;
  // The reason the status line below the screen gives after the box's text.
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the bytes of
// the structure.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class InjectedFault : public testing::TestWithParam<FaultCase> {};

// The status line, the first row below the 80 x 25 screen.
constexpr int kStatusRow = 26;
constexpr int kWideColumns = 160;

// Each injected fault ends the operation with its message in the error box;
// a failed read leaves memory as it was, and the program still keeps to the
// protocol (it ends the exchange properly).
TEST_P(InjectedFault, ShowsItsErrorBox) {
  const FaultCase& c = GetParam();
  ProgramRun::Setup setup = WithoutConfigFile();
  setup.phoneOptions = c.phoneOptions;
  setup.rows = kStatusRow;
  ProgramRun run(setup);
  ASSERT_TRUE(run.Terminal().WaitForText("Unable to open LOAD file.", 10000));
  ASSERT_TRUE(run.Dismiss("Unable to open LOAD file."));
  // Wide enough for the status line to hold the box's text and the reason.
  run.Terminal().Resize(kWideColumns, kStatusRow);
  run.Terminal().Type(c.shortcut);
  if (c.shortcut == keys::kF3) {
    // Memory holds no texts: programming them is asked first.
    ASSERT_TRUE(run.Terminal().WaitForText("Texts blank in memory: the", 5000));
    run.Terminal().Type("y");
    ASSERT_TRUE(run.Terminal().WaitForText("Are you sure (Y/N) ?", 5000));
    run.Terminal().Type("y");
  }
  ASSERT_TRUE(run.Terminal().WaitForText(c.message, 30000)) << run.Terminal().Screen();
  EXPECT_NE(run.Terminal().Screen().find(kErrorTitle), std::string::npos);
  // The status line follows the box at the panel's own pace: wait for it.
  const std::string withReason = std::string(c.message) + " (" + c.reason + ")";
  EXPECT_TRUE(run.Terminal().WaitForText(withReason, 5000)) << run.Terminal().Row(kStatusRow);
  // The box's text is on the status line too: the box's title tells when it has gone.
  ASSERT_TRUE(run.Dismiss(kErrorTitle));
  ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
  EXPECT_NE(run.Terminal().Screen().find("Country 1 used  N  N"), std::string::npos)
      << run.Terminal().Screen();
  EXPECT_EQ(run.Violations(), "");
  EXPECT_EQ(run.Quit(), 0);
}

// On an 80-column status line the reason is cut; it is said whole on stderr
// once the screen is given back.
TEST(TelephoneOperations, AReasonTheStatusLineCutIsSaidWholeAfterExit) {
  ProgramRun::Setup setup = WithoutConfigFile();
  setup.phoneOptions = {"--fault", "bad-checksum"};
  setup.rows = kStatusRow;
  TemporaryDirectory errors("type7402-stderr");
  setup.errorFile = errors.Path() + "/stderr";
  ProgramRun run(setup);
  ASSERT_TRUE(run.Terminal().WaitForText("Unable to open LOAD file.", 10000));
  ASSERT_TRUE(run.Dismiss("Unable to open LOAD file."));
  run.Terminal().Type(keys::kF2);
  ASSERT_TRUE(run.Terminal().WaitForText("Receive error.", 30000)) << run.Terminal().Screen();
  const std::string whole =
      "Read failed: Receive error. (bad checksum in frame 1 of Customer Data)";
  EXPECT_TRUE(run.Terminal().WaitForText("Read failed: Receive error. (bad", 5000))
      << run.Terminal().Row(kStatusRow);
  ASSERT_TRUE(run.Dismiss(kErrorTitle));
  EXPECT_EQ(run.Terminal().Row(kStatusRow).find(whole), std::string::npos)
      << run.Terminal().Row(kStatusRow);
  EXPECT_EQ(run.Quit(), 0);
  std::ifstream in(setup.errorFile);
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(err, "type7402: " + whole + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    TelephoneOperations, InjectedFault,
    testing::Values(FaultCase{"silent",
                              {"--fault", "silent"},
                              keys::kF2,
                              "No response from mobile telephone.",
                              "the display never showed TEST INPUT"},
                    FaultCase{"wrong_type",
                              {"--fault", "wrong-type"},
                              keys::kF2,
                              "This program does not work with the connected mobile telephone.",
                              "the telephone answered type 4; this needs type 6"},
                    FaultCase{"type_5",
                              {"--type", "5"},
                              keys::kF2,
                              "This program does not work with the connected mobile telephone.",
                              "the telephone answered type 5; this needs type 6"},
                    FaultCase{"no_handshake_ack",
                              {"--fault", "no-handshake-ack"},
                              keys::kF2,
                              "The mobile telephone did not respond as expected.",
                              "no answer to the read handshake for Customer Data"},
                    FaultCase{"bad_checksum",
                              {"--fault", "bad-checksum"},
                              keys::kF2,
                              "Receive error.",
                              "bad checksum in frame 1 of Customer Data"},
                    FaultCase{"cut_frame",
                              {"--fault", "cut-frame"},
                              keys::kF2,
                              "Receive error.",
                              "frame 1 of Customer Data ended after 79 of 158 bytes"},
                    FaultCase{"garbage",
                              {"--fault", "garbage"},
                              keys::kF2,
                              "Receive error.",
                              "unexpected byte 0x55 in Customer Data"},
                    FaultCase{"oversize",
                              {"--fault", "oversize"},
                              keys::kF2,
                              "Receive error.",
                              "Customer Data longer than its 77 bytes"},
                    FaultCase{"bad_slot",
                              {"--fault", "bad-slot"},
                              keys::kF2,
                              "Receive error.",
                              "Country record names slot byte 8"},
                    FaultCase{"no_frame_ack",
                              {"--fault", "no-frame-ack"},
                              keys::kF3,
                              "Transmit error.",
                              "no acknowledge for frame 1 of Customer Data"}),
    [](const testing::TestParamInfo<FaultCase>& testInfo) {
      return std::string(testInfo.param.name);
    });

}  // namespace
