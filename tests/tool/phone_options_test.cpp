// The virtual telephone's command line: both spellings of every option
// with a value, and each refusal.
#include "phone_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace type7402::vphone {
namespace {

using Words = std::vector<std::string>;

// Both word lists describe the same settings, so one set of expectations serves for both; an
// option added to one list belongs in the other too.
TEST(PhoneOptions, ValuesInEitherSpelling) {
  const Words joined = {"--link=/tmp/l",  "--state=s.bin",       "--type=5", "--fault=garbage",
                        "--fault=silent", "--hang-up-after=250", "--pace",   "--write-config=C"};
  const Words apart = {"--link",  "/tmp/l",         "--state", "s.bin",  "--type",          "5",
                       "--fault", "garbage",        "--fault", "silent", "--hang-up-after", "250",
                       "--pace",  "--write-config", "C"};
  for (const Words& arguments : {joined, apart}) {
    // The first word, "--link=/tmp/l" or "--link", tells in a failure message which spelling
    // broke.
    SCOPED_TRACE(arguments.front());
    std::string error;
    const std::optional<PhoneOptions> options = ParsePhoneOptions(arguments, error);
    // Must stop the test here, because the lines below dereference the result.
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->linkPath, "/tmp/l");
    EXPECT_EQ(options->statePath, "s.bin");
    EXPECT_EQ(options->configPath, "C");
    EXPECT_EQ(options->phoneType, 5);
    // A repeated --fault adds to the set instead of replacing it; the check on kCutFrame shows
    // that faults not named stay off.
    EXPECT_TRUE(options->Has(Fault::kGarbage) && options->Has(Fault::kSilent));
    EXPECT_FALSE(options->Has(Fault::kCutFrame));
    EXPECT_EQ(options->hangUpAfterMs, 250);
    EXPECT_TRUE(options->pace);
  }
  std::string error;
  // The unknown option after -h would be refused if it were read.
  EXPECT_TRUE(ParsePhoneOptions(Words{"-h", "--bogus"}, error)->help) << "help ends the reading";
}

TEST(PhoneOptions, Refusals) {
  struct Case {
    Words arguments;
    const char* error;
  };
  // An empty value counts as a missing one, and "--pace" after "--device" is not taken as its
  // path. A shortened name such as "--lin" is unknown, and is reported without its value. The last
  // case joins two options that are each well formed, so only their combination is refused,
  // whichever spelling each uses.
  const Case cases[] = {
      {{"--link"}, "--link needs a path"},
      {{"--link="}, "--link needs a path"},
      {{"--device", "--pace"}, "--device needs a path"},
      {{"--lin=/tmp/l"}, "unknown option --lin"},
      {{"--pace=1"}, "--pace takes no value"},
      {{"--type", "7"}, "--type needs 5 or 6"},
      {{"--hang-up-after=-5"}, "--hang-up-after needs milliseconds"},
      {{"--hang-up-after", "5s"}, "--hang-up-after needs milliseconds"},
      {{"--fault", "loud"}, "unknown fault loud"},
      {{"/tmp/l"}, "type7402-phone does not take /tmp/l"},
      {{"--link", "/a", "--device=/b"}, "--link and --device exclude each other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::string error;
    EXPECT_FALSE(ParsePhoneOptions(c.arguments, error));
    // The whole message is compared, so rewording one in the parser means changing it here as
    // well.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace type7402::vphone
