#include "platform/base/option_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace type7402 {
namespace {

using Words = std::vector<std::string>;

constexpr OptionSpec kTable[] = {
    WithValue("--port", "a device"),
    WithValue("--trace", "a file"),
    Flag("--json"),
    FinalFlag("-h"),
    FinalFlag("--help"),
};

// What a reading came to, in one line per option, for a table to compare.
Words Seen(const ParsedOptions& parsed) {
  Words seen;
  for (const GivenOption& given : parsed.options) {
    seen.push_back(std::string(given.name) + (given.value.empty() ? "" : " " + given.value));
  }
  return seen;
}

TEST(OptionParser, BothSpellingsReadAlike) {
  struct Case {
    const char* name;
    Words parameters;
    Words seen;
    Words operands;
    Words spelled;
  };
  const Case cases[] = {
      {"joined", {"--port=/dev/a"}, {"--port /dev/a"}, {}, {"--port=/dev/a"}},
      {"next parameter", {"--port", "/dev/a"}, {"--port /dev/a"}, {}, {"--port=/dev/a"}},
      {"value holding =", {"--trace", "a=b"}, {"--trace a=b"}, {}, {"--trace=a=b"}},
      {"value that looks like a switch",
       {"--trace", "/M", "/com1"},
       {"--trace /M"},
       {"/com1"},
       {"--trace=/M", "/com1"}},
      {"single-dash value", {"--port", "-"}, {"--port -"}, {}, {"--port=-"}},
      {"operands keep their places",
       {"A", "--json", "B", "--port", "p", "C"},
       {"--json", "--port p"},
       {"A", "B", "C"},
       {"A", "--json", "B", "--port=p", "C"}},
      {"repeated",
       {"--port=a", "--port", "b"},
       {"--port a", "--port b"},
       {},
       {"--port=a", "--port=b"}},
      {"help ends the reading",
       {"--json", "--help", "--bogus", "--port"},
       {"--json", "--help"},
       {},
       {"--json", "--help"}},
      {"short name", {"-h", "x"}, {"-h"}, {}, {"-h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedOptions parsed = ParseOptionList(c.parameters, kTable);
    EXPECT_EQ(parsed.refusal, "");
    EXPECT_EQ(Seen(parsed), c.seen);
    EXPECT_EQ(parsed.operands, c.operands);
    EXPECT_EQ(parsed.spelled, c.spelled);
  }
}

TEST(OptionParser, RefusalsNameTheOption) {
  struct Case {
    Words parameters;
    std::string refusal;
    bool unknown;
  };
  const Case cases[] = {
      {{"--port"}, "--port needs a device", false},
      {{"--port="}, "--port needs a device", false},
      {{"--port", ""}, "--port needs a device", false},
      {{"--port", "--json"}, "--port needs a device", false},
      {{"--json=yes"}, "--json takes no value", false},
      {{"--por=a"}, "unknown option --por", true},
      {{"--js"}, "unknown option --js", true},
      {{"--JSON"}, "unknown option --JSON", true},
      {{"--"}, "unknown option --", true},
      {{"--bogus", "--help"}, "unknown option --bogus", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters.front());
    const ParsedOptions parsed = ParseOptionList(c.parameters, kTable);
    EXPECT_FALSE(parsed.Read());
    EXPECT_EQ(parsed.refusal, c.refusal);
    EXPECT_EQ(parsed.unknownOption, c.unknown);
  }
  // A single dash begins an option only as a short name, whole.
  const ParsedOptions dashes = ParseOptionList(Words{"-h=1", "-x"}, kTable);
  EXPECT_TRUE(dashes.Read());
  EXPECT_EQ(dashes.operands, (Words{"-h=1", "-x"}));
}

TEST(OptionParser, LastValueAndTheRefusalLine) {
  const ParsedOptions parsed = ParseOptionList(Words{"--port=a", "--json", "--port", "b"}, kTable);
  ASSERT_NE(parsed.Last("--port"), nullptr);
  EXPECT_EQ(*parsed.Last("--port"), "b");
  EXPECT_EQ(parsed.Last("--trace"), nullptr);
  EXPECT_TRUE(parsed.Has("--json"));
  EXPECT_FALSE(parsed.Has("--help"));
  EXPECT_EQ(RefusalLine("type7402", "--port needs a device"),
            "type7402: --port needs a device (try --help)");
  EXPECT_EQ(RefusalLine("type7402-phone", "unknown option --\x1b[2J\n"),
            "type7402-phone: unknown option --\\e[2J\\n (try --help)");
}

}  // namespace
}  // namespace type7402
