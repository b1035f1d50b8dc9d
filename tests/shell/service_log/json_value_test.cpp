#include "shell/service_log/json_value.h"

#include <gtest/gtest.h>

#include <string>

namespace type7402 {
namespace {

TEST(JsonValue, StringsAreEscapedIntoValidUtf8) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"plain", "/dev/ttyUSB0", R"("/dev/ttyUSB0")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"line end and tab", "a\nb\tc", R"("a\nb\tc")"},
      {"control and delete", std::string("\x01\x1b\x7f", 3), R"("\u0001\u001b\u007f")"},
      {"UTF-8 kept", "K\xC3\xB6ln \xE2\x82\xAC", "\"K\xC3\xB6ln \xE2\x82\xAC\""},
      {"stray byte",
       "a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"cut sequence", "a\xC3", "\"a\xEF\xBF\xBD\""},
      {"overlong", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string written = JsonValue(c.text).Text();
    EXPECT_EQ(written, c.written);
    const std::optional<JsonValue> read = ParseJson(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Text(), written) << "the written form reads back as itself";
  }
}

TEST(JsonValue, ObjectsKeepTheirOrderAndReadBack) {
  JsonObject inner;
  inner.Add("customer_data", true).Add("country_data", false);
  JsonObject object;
  object.Add("device", "/dev/ttyUSB0")
      .AddText("message", "")
      .Add("status", -7)
      .Add("files", JsonValue::Array{"A.CNF", "B.SAV"})
      .Add("verdicts", inner.Value());
  const std::string text = object.Value().Text();
  EXPECT_EQ(text,
            R"({"device":"/dev/ttyUSB0","message":null,"status":-7,"files":["A.CNF","B.SAV"],)"
            R"("verdicts":{"customer_data":true,"country_data":false}})");
  const std::optional<JsonValue> read = ParseJson(" " + text + "\n");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read->Member("status")->Number(), -7);
  EXPECT_TRUE(read->Member("message")->IsNull());
  EXPECT_EQ(*read->Member("verdicts")->Member("country_data")->Bool(), false);
  EXPECT_EQ(read->Member("absent"), nullptr);
}

TEST(JsonValue, ReadsEscapesAndRefusesWhatIsNotJson) {
  const std::optional<JsonValue> escaped = ParseJson(R"("\u00e9\ud83d\ude00\/\b")");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(*escaped->String(), "\xC3\xA9\xF0\x9F\x98\x80/\b");

  const char* refused[] = {
      "",
      "{",
      "{\"a\":1,}",
      "[1 2]",
      "\"open",
      "01",
      "1.5",
      "tru",
      "{\"a\" 1}",
      "{} {}",
      "\"\\x\"",
      "\"a\tb\"",
      "99999999999999999999",
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseJson(text));
  }
}

}  // namespace
}  // namespace type7402
