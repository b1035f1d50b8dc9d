#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/national_upcase.h"
#include "shell/command_line/dos_switches.h"
#include "shell/command_line/options.h"

namespace type7402 {
namespace {

TEST(NationalUpCase, FoldsTheNordicLettersAndRaisesAscii) {
  struct Case {
    std::uint8_t input;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {129, 154},                          // ü -> Ü
      {134, 143},                          // å -> Å
      {132, 142}, {145, 142}, {146, 142},  // ä, æ, Æ -> Ä
      {148, 153}, {155, 153}, {157, 153},  // ö, ø, Ø -> Ö
      {'a', 'A'}, {'m', 'M'}, {'z', 'Z'}, {'A', 'A'}, {'Z', 'Z'}, {'`', '`'},
      {'{', '{'}, {'/', '/'}, {'0', '0'}, {142, 142}, {154, 154},  // capitals stay
      {130, 130}, {160, 160}, {0, 0},     {255, 255},              // é, á and the ends stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.input));
    EXPECT_EQ(NationalUpCase(c.input), c.expected);
  }
}

TEST(DosSwitches, HasSwitchIsACaseInsensitiveSubstringSearch) {
  struct Case {
    const char* name;
    std::vector<std::string> parameters;
    std::string text;
    bool expected;
  };
  const Case cases[] = {
      {"no parameters", {}, "/M", false},
      {"empty text", {"/M"}, "", false},
      {"exact", {"/com1"}, "/com1", true},
      {"either case", {"/COM1"}, "/com1", true},
      {"inside a longer parameter", {"/COM12"}, "/com1", true},
      {"after other text", {"x/com1"}, "/com1", true},
      {"any parameter", {"/E", "/nm", "/com2"}, "/com2", true},
      {"/M in /mono", {"/mono"}, "/M", true},
      {"/M in x/m", {"x/m"}, "/M", true},
      {"/M not in /COM1", {"/COM1"}, "/M", false},
      {"/E in /EGA", {"/EGA"}, "/E", true},
      {"/E needs its slash", {"/nmE"}, "/E", false},
      {"parameters are not joined", {"/", "M"}, "/M", false},
      {"Nordic letter against its capital", {"/\x86x"}, "/\x8FX", true},            // å, Å
      {"folded letter against its fold", {"/\x9B"}, "/\x94", true},                 // ø, ö
      {"UTF-8 Nordic letter against its capital", {"/\xC3\xA5x"}, "/\x8FX", true},  // å, Å
      {"UTF-8 letter against its fold", {"x/\xC3\x98"}, "/\x94", true},             // Ø, ö
      {"UTF-8 letter unlike the switch", {"/\xC3\xA9"}, "/\x8E", false},            // é, Ä
      {"long option never counts", {"--com1=/media/x"}, "/M", false},
      {"long option holding a switch", {"--com2=/dev/x/com1"}, "/com1", false},
      {"short dash is a parameter", {"-x/m"}, "/M", true},
      {"long option beside a switch", {"--demo", "/nm"}, "/nm", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasSwitch(c.parameters, c.text), c.expected);
  }
}

TEST(DosSwitches, CommandLineSkipsTheProgramName) {
  const char* argv[] = {"/usr/bin/type7402/M", "/nm"};
  const std::vector<std::string> parameters = CommandLineParameters(2, argv);
  EXPECT_TRUE(HasSwitch(parameters, "/NM"));
  EXPECT_FALSE(HasSwitch(parameters, "/M"));
}

TEST(DosSwitches, DelayFactorIsTheLowestTwoDigitValue) {
  struct Case {
    const char* name;
    std::vector<std::string> parameters;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"no parameters", {}, 18},
      {"lower case", {"/d05"}, 5},
      {"lowest wins", {"/D05", "/D03"}, 3},
      {"one digit is never found", {"/D5"}, 18},
      {"zero", {"/D00"}, 0},
      {"highest", {"/D99"}, 99},
      {"three digits give the first two", {"/D123"}, 12},
      {"inside a parameter", {"x/D42y"}, 42},
      {"lowest inside one parameter", {"/D50/D07"}, 7},
      {"long option ignored", {"--com1=/dev/D01"}, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseOptions(c.parameters).settings.delayFactor, c.expected);
  }
}

TEST(DosSwitches, EachSwitchSetsItsSetting) {
  struct Case {
    const char* name;
    std::vector<std::string> parameters;
    bool monochrome;
    bool instant;
    bool noMouse;
    bool hiding;
    PortChoice port;
  };
  const Case cases[] = {
      {"none", {}, false, false, false, false, PortChoice::kAsk},
      {"/M in /mono", {"/mono"}, true, false, false, false, PortChoice::kAsk},
      {"/E in /EGA", {"/EGA"}, false, true, false, false, PortChoice::kAsk},
      {"both in one parameter", {"x/m/e"}, true, true, false, false, PortChoice::kAsk},
      {"no mouse", {"/NM"}, false, false, true, false, PortChoice::kAsk},
      {"item hiding in any case", {"/quorum"}, false, false, false, true, PortChoice::kAsk},
      {"/com2", {"/com2"}, false, false, false, false, PortChoice::kCom2},
      {"/com1 wins over /com2", {"/com2", "/COM1"}, false, false, false, false, PortChoice::kCom1},
      {"a long option cannot switch",
       {"--com1=/media/e/nm/com2", "--com2=/dev/x/Quorum"},
       false,
       false,
       false,
       false,
       PortChoice::kAsk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings settings = ParseOptions(c.parameters).settings;
    EXPECT_EQ(settings.monochrome, c.monochrome);
    EXPECT_EQ(settings.instantWindows, c.instant);
    EXPECT_EQ(settings.noMouse, c.noMouse);
    EXPECT_EQ(settings.hideEnabled, c.hiding);
    EXPECT_EQ(settings.port, c.port);
  }
}

}  // namespace
}  // namespace type7402
