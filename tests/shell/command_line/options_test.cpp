#include "shell/command_line/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace type7402 {
namespace {

using Action = ProgramOptions::Action;

TEST(ParseOptions, LongOptionsAndTheirValues) {
  struct Case {
    const char* name;
    std::vector<std::string> parameters;
    Action action;
    std::string com1;
    std::string com2;
    bool demo;
  };
  const Case cases[] = {
      {"nothing", {}, Action::kRun, "/dev/ttyS0", "/dev/ttyS1", false},
      {"DOS switches pass",
       {"/com1", "/D05", "-x"},
       Action::kRun,
       "/dev/ttyS0",
       "/dev/ttyS1",
       false},
      {"both devices",
       {"--com1=/dev/ttyUSB0", "--com2=/dev/pts/7"},
       Action::kRun,
       "/dev/ttyUSB0",
       "/dev/pts/7",
       false},
      {"both spellings",
       {"--com1", "/dev/ttyUSB0", "--com2=/dev/pts/7"},
       Action::kRun,
       "/dev/ttyUSB0",
       "/dev/pts/7",
       false},
      {"value holding =", {"--com1=/tmp/a=b"}, Action::kRun, "/tmp/a=b", "/dev/ttyS1", false},
      {"last value wins", {"--com2=/a", "--com2=/b"}, Action::kRun, "/dev/ttyS0", "/b", false},
      {"demo", {"/nm", "--demo"}, Action::kRun, "/dev/ttyS0", "/dev/ttyS1", true},
      {"help", {"--help"}, Action::kHelp, "/dev/ttyS0", "/dev/ttyS1", false},
      {"version", {"/M", "--version"}, Action::kVersion, "/dev/ttyS0", "/dev/ttyS1", false},
      {"list ports", {"--list-ports"}, Action::kListPorts, "/dev/ttyS0", "/dev/ttyS1", false},
      {"help ends the reading",
       {"--help", "--bogus"},
       Action::kHelp,
       "/dev/ttyS0",
       "/dev/ttyS1",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramOptions options = ParseOptions(c.parameters);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.settings.com1Device, c.com1);
    EXPECT_EQ(options.settings.com2Device, c.com2);
    EXPECT_EQ(options.settings.demo, c.demo);
  }
}

TEST(ParseOptions, DumpTakesItsFileInEitherForm) {
  const std::vector<std::vector<std::string>> forms = {{"--dump=/media/x/A.CNF"},
                                                       {"--dump", "/media/x/A.CNF"},
                                                       {"--dump=B", "--dump=/media/x/A.CNF"}};
  for (const auto& parameters : forms) {
    SCOPED_TRACE(parameters.back());
    const ProgramOptions options = ParseOptions(parameters);
    EXPECT_EQ(options.action, Action::kDump);
    EXPECT_EQ(options.dumpFile, "/media/x/A.CNF");
  }
}

TEST(ParseOptions, ValuesInEitherFormAreNoDosSwitches) {
  // "/media" holds "/M" and "/E" and "/com1.trace" holds "/com1": inside a
  // value neither counts, in either spelling.
  const std::vector<std::vector<std::string>> forms = {
      {"/com2", "--trace=/media/com1.trace", "/nm"},
      {"/com2", "--trace", "/media/com1.trace", "/nm"}};
  for (const auto& parameters : forms) {
    SCOPED_TRACE(parameters[1]);
    const ProgramOptions options = ParseOptions(parameters);
    EXPECT_EQ(options.action, Action::kRun);
    EXPECT_EQ(options.settings.traceFile, "/media/com1.trace");
    EXPECT_EQ(options.settings.port, PortChoice::kCom2);
    EXPECT_TRUE(options.settings.noMouse);
    EXPECT_FALSE(options.settings.monochrome);
    EXPECT_FALSE(options.settings.instantWindows);
  }
  EXPECT_TRUE(ParseOptions(std::vector<std::string>{}).settings.traceFile.empty())
      << "off by default";
  const std::vector<std::string> configs = {"--config=/a", "/com1", "--config", "/b"};
  EXPECT_EQ(ParseOptions(configs).configFile, "/b") << "the last --config counts";
  EXPECT_EQ(ParseOptions(std::vector<std::string>{"/com1"}).configFile, std::nullopt);
}

TEST(ParseOptions, RefusesUnknownOptionsAndMalformedValuesInOneLine) {
  struct Case {
    std::vector<std::string> parameters;
    std::string error;
  };
  const Case cases[] = {
      {{"--bogus"}, "type7402: unknown option --bogus (try --help)"},
      {{"--trace"}, "type7402: --trace needs a file (try --help)"},
      {{"--trace="}, "type7402: --trace needs a file (try --help)"},
      {{"--trace", "--demo"}, "type7402: --trace needs a file (try --help)"},
      {{"--list-ports=all"}, "type7402: --list-ports takes no value (try --help)"},
      {{"--dump"}, "type7402: --dump needs a file (try --help)"},
      {{"--dump="}, "type7402: --dump needs a file (try --help)"},
      {{"--dump", "--demo"}, "type7402: --dump needs a file (try --help)"},
      {{"--dump=A", "--dump"}, "type7402: --dump needs a file (try --help)"},
      {{"--dump", "A.CNF", "B.CNF"}, "type7402: --dump takes one FILE (try --help)"},
      {{"/M", "--dump=A.CNF"}, "type7402: --dump takes one FILE (try --help)"},
      {{"--"}, "type7402: unknown option -- (try --help)"},
      {{"--COM1=/dev/ttyS0"}, "type7402: unknown option --COM1 (try --help)"},
      {{"--tra=x"}, "type7402: unknown option --tra (try --help)"},
      {{"--list"}, "type7402: unknown option --list (try --help)"},
      {{"--com1"}, "type7402: --com1 needs a device (try --help)"},
      {{"--com2="}, "type7402: --com2 needs a device (try --help)"},
      {{"--config"}, "type7402: --config needs a file (try --help)"},
      {{"--com1=rfc2217://bench2"},
       "type7402: rfc2217://bench2 names no port: rfc2217://HOST:PORT (try --help)"},
      {{"--com2", "rfc2217://:7001"},
       "type7402: rfc2217://:7001 names no host: rfc2217://HOST:PORT (try --help)"},
      {{"--com1=rfc2217://bench2:7001-7002"},
       "type7402: rfc2217://bench2:7001-7002: the port 7001-7002 is not a number (try --help)"},
      {{"--demo=yes"}, "type7402: --demo takes no value (try --help)"},
      {{"--version=2"}, "type7402: --version takes no value (try --help)"},
      {{"--bogus", "--help"}, "type7402: unknown option --bogus (try --help)"},
      {{"--\x1b]0;x\x07=1"}, "type7402: unknown option --\\e]0;x\\a (try --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters.front());
    const ProgramOptions options = ParseOptions(c.parameters);
    EXPECT_EQ(options.action, Action::kRefuse);
    EXPECT_EQ(options.error, c.error);
    EXPECT_EQ(options.error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace type7402
