/*
 * These tests move the telephone's short numbers between the telephone and the file SHORTN1.TXT,
 * and clear them in the telephone. Each one starts a fresh run, waits for the resting screen
 * before typing, and then looks at the file or at the telephone's reported state. The screen shows
 * when an operation is over, so the file is read after the resting screen has come back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program_run.h"

namespace {

// Lines of the exported file: entry, name in 8 columns, number right-aligned
// in 32, CR LF.
const std::string kTaxiLine = "05 TAXI                           0123456789\r\n";
const std::string kHomeLine = "01 HOME                          01712345678\r\n";
const std::string kEmptyLine2 = "02                                          \r\n";

// The name box must be up before Enter is typed, as Enter accepts the name it offers. A failed
// ASSERT leaves just this function, so a caller still needs its own wait for the result.
void Export(ProgramRun& run) {
  run.Terminal().Type(keys::kF10);
  ASSERT_TRUE(run.Terminal().WaitForText("SHORTN1.TXT", 5000)) << run.Terminal().Screen();
  run.Terminal().Type(keys::kEnter);
}

// Short numbers work with telephones of type 6 and of type 5.
TEST(ShortNumbers, ExportWritesNinetyNineLinesFromTheTelephone) {
  const std::vector<std::string> types[] = {{"--type", "6"}, {"--type", "5"}};
  for (const std::vector<std::string>& type : types) {
    SCOPED_TRACE(type.back());
    ProgramRun::Setup setup;
    setup.phoneOptions = type;
    ProgramRun run(setup);
    ASSERT_TRUE(run.WaitResting());
    Export(run);
    ASSERT_TRUE(run.WaitResting(20000)) << run.Terminal().Screen();
    const std::string file = run.File("SHORTN1.TXT");
    // A line is 44 characters and CR LF, 46 bytes, so entry n starts at (n - 1) * 46: entry 5 at
    // byte 184 and entry 99 at 4508.
    ASSERT_EQ(file.size(), 99u * 46u);
    EXPECT_EQ(file.substr(0, 46), kHomeLine);
    EXPECT_EQ(file.substr(46, 46), kEmptyLine2);
    EXPECT_EQ(file.substr(4 * 46, 46), kTaxiLine);
    EXPECT_EQ(file.substr(98 * 46, 3), "99 ");
    EXPECT_EQ(run.Violations(), "");
    EXPECT_EQ(run.Quit(), 0);
  }
}

TEST(ShortNumbers, ImportSendsTheParsedLinesAndClearEmptiesTheTelephone) {
  // Clear sends 99 short frames, each followed by a pause of the delay
  // factor times 18 ms: /D02 keeps that to a few seconds.
  ProgramRun::Setup setup;
  setup.programArguments = {"/D02"};
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting());
  // The number is the trailing run of number characters; the name runs for
  // up to 8 characters through what is left, upper-cased.
  { std::ofstream(run.Path("SHORTN1.TXT"), std::ios::binary) << "7 Home 0123 456\r\n"; }
  // The temporary stream closes at the end of its statement, so the line is in the file before the
  // import opens it.
  run.Terminal().Type(keys::Alt('i'));
  ASSERT_TRUE(run.Terminal().WaitForText("SHORTN1.TXT", 5000)) << run.Terminal().Screen();
  ASSERT_TRUE(run.RunOperation(keys::kEnter)) << run.Terminal().Screen();
  std::string state = run.Phone().State();
  // The trailing run of "7 Home 0123 456" is "456". "Home 0123" is left, cut after 8 characters
  // and upper-cased to "HOME 012".
  EXPECT_NE(state.find("short 07 \"HOME 012\" \"456\""), std::string::npos) << state;
  // An import leaves entries that the file does not mention as they were.
  EXPECT_NE(state.find("short 05 \"TAXI    \""), std::string::npos) << state;

  run.Terminal().Type(keys::Alt('c'));
  ASSERT_TRUE(run.Terminal().WaitForText("Clear Short Numbers!", 5000)) << run.Terminal().Screen();
  ASSERT_TRUE(run.RunOperation("y")) << run.Terminal().Screen();
  state = run.Phone().State();
  // The leading newline ties the match to the start of a state line.
  EXPECT_EQ(state.find("\nshort "), std::string::npos) << state;
  EXPECT_NE(run.Phone().Log().find("stored 99 short-number records"), std::string::npos);
  EXPECT_EQ(run.Violations(), "");
  EXPECT_EQ(run.Quit(), 0);
}

TEST(ShortNumbers, ExportDropsRecordsThatHaveNoPlaceInTheFile) {
  for (const char* fault : {"entry-zero", "entry-over-99", "long-number"}) {
    SCOPED_TRACE(fault);
    ProgramRun::Setup setup;
    setup.phoneOptions = {"--fault", fault};
    ProgramRun run(setup);
    ASSERT_TRUE(run.WaitResting());
    Export(run);
    ASSERT_TRUE(run.WaitResting(20000)) << run.Terminal().Screen();
    const std::string file = run.File("SHORTN1.TXT");
    ASSERT_EQ(file.size(), 99u * 46u);
    EXPECT_EQ(file.substr(4 * 46, 46), kTaxiLine);
    // None of the three names may turn up, whichever fault is injected.
    for (const char* name : {"ZERO", "HUNDRED", "LONG"})
      EXPECT_EQ(file.find(name), std::string::npos) << name;
    EXPECT_EQ(run.Quit(), 0);
  }
}

TEST(ShortNumbers, ExportOfMoreThanTheBufferHoldsFailsWithoutAFile) {
  ProgramRun::Setup setup;
  setup.phoneOptions = {"--fault", "oversize"};
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting());
  Export(run);
  ASSERT_TRUE(run.Terminal().WaitForText("Receive error.", 20000)) << run.Terminal().Screen();
  ASSERT_TRUE(run.Dismiss("Receive error."));
  ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
  // The error has to come before the file is created, or an empty or partial one would be found
  // here.
  EXPECT_FALSE(std::filesystem::exists(run.Path("SHORTN1.TXT")));
  EXPECT_EQ(run.Quit(), 0);
}

}  // namespace
