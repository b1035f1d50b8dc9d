/*
 * Compares escaped forms byte for byte: control characters and ill-formed UTF-8 come out of
 * Escaped and EscapedLines as backslash escapes, while well-formed letters pass unchanged.
 */
#include "platform/base/outside_text.h"

#include <gtest/gtest.h>

#include <string>

namespace type7402 {
namespace {

struct EscapeCase {
  const char* name;
  std::string outside;
  std::string shown;
};

TEST(OutsideText, ControlsAndBrokenUtf8AreShownEscaped) {
  // U+009B, two bytes in UTF-8, gives the single escape \x9b; the cut sequence e2 80 gives one
  // escape per byte.
  const EscapeCase cases[] = {
      {"plain text and a backslash stay", "/dev/ttyUSB0 A\\B.CNF", "/dev/ttyUSB0 A\\B.CNF"},
      {"a window title sequence", "x\x1b]0;owned\x07y", "x\\e]0;owned\\ay"},
      {"line ends keep one line", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"other C0 controls and DEL", std::string("\x00\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f"},
      {"C1 controls in UTF-8",
       "\xc2\x9b"
       "31m\xc2\x80\xc2\x9f",
       "\\x9b31m\\x80\\x9f"},
      {"a lone C1 byte",
       "\x9b"
       "2J",
       "\\x9b2J"},
      {"UTF-8 letters stay", "\xc3\x85rhus \xe2\x80\xa6 \xf0\x9f\x93\xb1",
       "\xc3\x85rhus \xe2\x80\xa6 \xf0\x9f\x93\xb1"},
      {"U+00A0 is no C1 control", "\xc2\xa0", "\xc2\xa0"},
      {"overlong forms", "\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"a sequence cut at the end", "ab\xe2\x80", "ab\\xe2\\x80"},
      {"a lead byte before ASCII",
       "\xc3"
       "A",
       "\\xc3A"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A backslash passes unescaped, which is what lets a second pass change nothing.
    EXPECT_EQ(Escaped(c.outside), c.shown);
    // Escaped text is escaped already.
    EXPECT_EQ(Escaped(c.shown), c.shown);
  }
}

TEST(OutsideText, LinesAreEscapedOneByOne) {
  // Only \n separates lines here: it survives, while the \r inside the second line is escaped.
  EXPECT_EQ(EscapedLines("a\x1b[2J\nb\rc\n"), "a\\e[2J\nb\\rc\n");
  // A text without a final newline gets none added.
  EXPECT_EQ(EscapedLines("no end\x07"), "no end\\a");
  EXPECT_EQ(EscapedLines(""), "");
}

}  // namespace
}  // namespace type7402
