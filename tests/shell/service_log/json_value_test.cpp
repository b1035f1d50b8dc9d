/*
 * Checks how JSON values are written as one line of text and parsed back. Text goes through
 * JsonLine, and in the first two tests that output goes through ParseJson again, so writer and
 * reader are held to the same form. JsonMember then picks members out of the parsed value. The
 * last test turns to input the writer did not produce, both accepted and refused.
 */
#include "shell/service_log/json_value.h"

#include <gtest/gtest.h>

#include <string>

namespace type7402 {
namespace {

TEST(JsonLine, StringsAreEscapedIntoValidUtf8) {
  struct Case {
    const char* name;
    std::string text;
    // The whole expected line, with the surrounding quotes.
    std::string written;
  };
  // Bytes that are not UTF-8 become U+FFFD (EF BF BD). A sequence cut short counts once, so E2 82
  // before z gives one mark, while the overlong C0 AF gives two and the surrogate ED A0 80 gives
  // three.
  const Case cases[] = {
      {"plain", "/dev/ttyUSB0", R"("/dev/ttyUSB0")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"line end and tab", "a\nb\tc", R"("a\nb\tc")"},
      {"control and delete", std::string("\x01\x1b\x7f", 3), R"("\u0001\u001b\u007f")"},
      {"backspace, form feed, return", "\b\f\r", R"("\b\f\r")"},
      {"UTF-8 kept", "K\xC3\xB6ln \xE2\x82\xAC", "\"K\xC3\xB6ln \xE2\x82\xAC\""},
      {"stray byte",
       "a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"cut sequence", "a\xC3", "\"a\xEF\xBF\xBD\""},
      {"cut before ASCII", "\xE2\x82z", "\"\xEF\xBF\xBDz\""},
      {"overlong", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string written = JsonLine(Json(c.text));
    EXPECT_EQ(written, c.written);
    // The written forms are compared, not the texts: a replaced byte such as FF cannot come back
    // from the line.
    const std::optional<Json> read = ParseJson(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(JsonLine(*read), written) << "the written form reads back as itself";
  }
}

TEST(JsonLine, ObjectsKeepTheirOrderAndReadBack) {
  Json inner = Json::object();
  inner["customer_data"] = true;
  inner["country_data"] = false;
  Json object = Json::object();
  object["device"] = "/dev/ttyUSB0";
  object["message"] = TextOrNull("");
  object["status"] = -7;
  object["files"] = Json::array({"A.CNF", "B.SAV"});
  object["verdicts"] = inner;
  const std::string text = JsonLine(object);
  EXPECT_EQ(text,
            R"({"device":"/dev/ttyUSB0","message":null,"status":-7,"files":["A.CNF","B.SAV"],)"
            R"("verdicts":{"customer_data":true,"country_data":false}})");
  const std::optional<Json> read = ParseJson(" " + text + "\n");
  ASSERT_TRUE(read);
  // A member holding null is found and is_null, whereas an absent member gives a null pointer.
  EXPECT_EQ(JsonMember(*read, "status")->get<std::int64_t>(), -7);
  EXPECT_TRUE(JsonMember(*read, "message")->is_null());
  EXPECT_EQ(*JsonMember(*JsonMember(*read, "verdicts"), "country_data"), false);
  EXPECT_EQ(JsonMember(*read, "absent"), nullptr);
  EXPECT_EQ(JsonMember(Json::array(), "status"), nullptr) << "no object";
}

TEST(ParseJson, ReadsEscapesAndRefusesWhatIsNotJson) {
  // The pair d83d, de00 must join into the single character U+1F600, four bytes in UTF-8.
  const std::optional<Json> escaped = ParseJson(R"("\u00e9\ud83d\ude00\/\b")");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->get<std::string>(), "\xC3\xA9\xF0\x9F\x98\x80/\b");
  const std::optional<Json> largest = ParseJson("[9223372036854775807,-9223372036854775808]");
  ASSERT_TRUE(largest);
  EXPECT_EQ(JsonLine(*largest), "[9223372036854775807,-9223372036854775808]");
  const std::optional<Json> stray = ParseJson("\"a\xFF\xE2\x82z\"");
  ASSERT_TRUE(stray) << "a line with bytes that are not UTF-8 still reads";
  EXPECT_EQ(stray->get<std::string>(), "a\xEF\xBF\xBD\xEF\xBF\xBDz");

  // Some of these are valid JSON and still refused: fractions, exponents, deeply nested arrays and
  // integers outside 64 signed bits, such as 9223372036854775808, one above the largest accepted.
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
      "9223372036854775808",
      "1e3",
      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseJson(text));
  }
}

}  // namespace
}  // namespace type7402
