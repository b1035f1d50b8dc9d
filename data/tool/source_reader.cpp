#include "source_reader.h"

#include <charconv>
#include <cstdint>
#include <fstream>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"

namespace type7402::datatool {

std::string FormatError(std::string_view path, const SourceError& error) {
  std::string text(path);
  if (error.line > 0) text += ":" + std::to_string(error.line);
  return text + ": " + error.message;
}

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The end of the text is tested first, so text[i] is not read past it.
bool EndsWord(std::string_view text, std::size_t i) {
  return i == text.size() || Blank(text[i]) || text[i] == '#';
}

// A quoted text from its opening quote at `i`; `i` ends after the closing
// quote.
std::optional<SourceError> QuotedToken(std::string_view text, int number, std::size_t& i,
                                       Token& token) {
  token.quoted = true;
  ++i;
  for (;;) {
    if (i == text.size()) return SourceError{number, "text without its closing quote"};
    const char c = text[i++];
    if (c == '"') break;
    if (c == '\\') {
      if (i == text.size() || (text[i] != '"' && text[i] != '\\')) {
        return SourceError{number, "only \\\" and \\\\ may follow a backslash in a text"};
      }
      token.text += text[i++];
      continue;
    }
    token.text += c;
  }
  // Refuses "ab"cd, which would otherwise become two tokens with no blank between them; a # may
  // follow directly.
  if (!EndsWord(text, i)) return SourceError{number, "a blank must follow the closing quote"};
  return std::nullopt;
}

std::optional<SourceError> Tokenize(std::string_view text, int number, SourceLine& line) {
  line.number = number;
  std::size_t i = 0;
  while (i < text.size()) {
    if (Blank(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == '#') break;
    Token token;
    // A quote opens a text only at the start of a token; inside a word, as in ab"c, it is an
    // ordinary character.
    if (text[i] == '"') {
      if (auto error = QuotedToken(text, number, i, token)) return error;
    } else {
      while (!EndsWord(text, i)) token.text += text[i++];
    }
    line.tokens.push_back(std::move(token));
  }
  return std::nullopt;
}

}  // namespace

std::optional<SourceError> ReadSource(std::string_view path, std::vector<SourceLine>& lines) {
  // Binary mode can leave the carriage return of a CRLF line end in the text; Blank then skips it.
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) return SourceError{0, "cannot be read"};
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    SourceLine line;
    if (auto error = Tokenize(text, number, line)) return error;
    // Skipped lines are already counted in number, so later errors still name the right line.
    if (!line.tokens.empty()) lines.push_back(std::move(line));
  }
  // End of file also ends the loop, so bad() is what tells a failed read apart.
  if (in.bad()) return SourceError{0, "reading failed"};
  return std::nullopt;
}

std::optional<std::string> ScreenText(std::string_view utf8, std::string& error) {
  std::string bytes;
  while (!utf8.empty()) {
    const Utf8Character decoded = DecodeUtf8(utf8);
    if (!decoded.wellFormed) {
      error = "the text is not valid UTF-8";
      return std::nullopt;
    }
    const std::optional<std::uint8_t> byte = UnicodeToCp437(decoded.character);
    if (!byte || *byte < 32) {
      error = "\"" + std::string(utf8.substr(0, decoded.length)) +
              "\" is not a character of the screen";
      return std::nullopt;
    }
    bytes += static_cast<char>(*byte);
    utf8.remove_prefix(decoded.length);
  }
  return bytes;
}

std::optional<long> ParseNumber(std::string_view text, long minimum, long maximum) {
  long value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so 12x gives 12 without an error;
  // comparing end refuses it. Empty text and overflow show in status.
  if (status != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < minimum || value > maximum) return std::nullopt;
  return value;
}

}  // namespace type7402::datatool
