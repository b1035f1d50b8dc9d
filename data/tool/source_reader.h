#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace type7402::datatool {

// A refusal: the line of the source (0 when it concerns the whole file) and
// what is wrong there.
struct SourceError {
  int line = 0;
  std::string message;
};

// "path:line: message", the form editors and build logs jump to.
std::string FormatError(std::string_view path, const SourceError& error);

struct Token {
  std::string text;  // quoted tokens without the quotes, escapes resolved
  bool quoted = false;
};

struct SourceLine {
  int number = 0;  // 1-based
  std::vector<Token> tokens;
};

// Reads a UTF-8 source: one record per line, tokens separated by blanks,
// texts in double quotes (\" and \\ inside), "#" outside quotes starts a
// comment. Blank and comment-only lines are left out.
std::optional<SourceError> ReadSource(std::string_view path, std::vector<SourceLine>& lines);

// The screen's code page 437 bytes of a UTF-8 text; an error names the first
// character the screen cannot show.
std::optional<std::string> ScreenText(std::string_view utf8, std::string& error);

// A decimal number within [minimum, maximum].
std::optional<long> ParseNumber(std::string_view text, long minimum, long maximum);

}  // namespace type7402::datatool
