#include "shell/service_log/json_value.h"

#include <array>
#include <cstdio>

namespace type7402 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at `text[at]`, or 0 when it is not one.
std::size_t Utf8Sequence(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  std::uint32_t least = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code < least || code > 0x10FFFF || surrogate ? 0 : length;
}

void AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      std::array<char, 8> escape{};
      std::snprintf(escape.data(), escape.size(), "\\u%04x", unsigned{byte});
      out += escape.data();
    } else if (byte >= 0x80) {
      const std::size_t length = Utf8Sequence(text, i);
      if (length == 0) {
        out += kReplacement;
        ++i;
      } else {
        out += text.substr(i, length);
        i += length;
      }
      continue;
    } else {
      out += c;
    }
    ++i;
  }
  out += '"';
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A recursive-descent reader over one text; nesting is bounded so that a
// hostile line cannot exhaust the stack.
class Reader {
 public:
  explicit Reader(std::string_view givenText) : text(givenText) {}

  std::optional<JsonValue> Document() {
    std::optional<JsonValue> value = Value(0);
    Space();
    if (at != text.size()) return std::nullopt;
    return value;
  }

 private:
  static constexpr int kDeepest = 32;

  void Space() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
      ++at;
    }
  }
  bool Take(char c) {
    Space();
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    if (text.substr(at, word.size()) != word) return false;
    at += word.size();
    return true;
  }

  std::optional<JsonValue> Value(int depth) {
    if (depth > kDeepest) return std::nullopt;
    Space();
    if (at >= text.size()) return std::nullopt;
    const char c = text[at];
    if (c == '{') return ObjectValue(depth);
    if (c == '[') return ArrayValue(depth);
    if (c == '"') {
      std::optional<std::string> s = StringValue();
      if (!s) return std::nullopt;
      return JsonValue(std::move(*s));
    }
    if (Word("null")) return JsonValue();
    if (Word("true")) return JsonValue(true);
    if (Word("false")) return JsonValue(false);
    return NumberValue();
  }

  std::optional<JsonValue> NumberValue() {
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    const std::size_t start = at;
    std::int64_t number = 0;
    constexpr std::int64_t kLargest = (INT64_MAX - 9) / 10;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (number > kLargest) return std::nullopt;
      number = number * 10 + (text[at++] - '0');
    }
    const std::size_t digits = at - start;
    if (digits == 0 || (digits > 1 && text[start] == '0')) return std::nullopt;
    if (at < text.size() && (text[at] == '.' || text[at] == 'e' || text[at] == 'E')) {
      return std::nullopt;
    }
    return JsonValue(negative ? -number : number);
  }

  std::optional<std::uint32_t> Hex4() {
    if (at + 4 > text.size()) return std::nullopt;
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text[at++];
      code <<= 4;
      if (h >= '0' && h <= '9') {
        code |= static_cast<std::uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        code |= static_cast<std::uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        code |= static_cast<std::uint32_t>(h - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return code;
  }

  // The escape after a backslash into `out`; false when it is none.
  bool Escape(std::string& out) {
    if (at >= text.size()) return false;
    const char e = text[at++];
    constexpr std::string_view kEscapes = "\"\\/bfnrt";
    constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
    if (const std::size_t k = kEscapes.find(e); k != std::string_view::npos) {
      out += kMeanings[k];
      return true;
    }
    if (e != 'u') return false;
    std::optional<std::uint32_t> code = Hex4();
    if (!code) return false;
    const bool high = *code >= 0xD800 && *code <= 0xDBFF;
    if (high && Word("\\u")) {
      const std::optional<std::uint32_t> low = Hex4();
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
      *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
    } else if (*code >= 0xD800 && *code <= 0xDFFF) {
      *code = 0xFFFD;
    }
    AppendUtf8(out, *code);
    return true;
  }

  std::optional<std::string> StringValue() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (at < text.size()) {
      const char c = text[at++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
      } else if (!Escape(out)) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<JsonValue> ArrayValue(int depth) {
    Take('[');
    JsonValue::Array items;
    if (Take(']')) return JsonValue(std::move(items));
    do {
      std::optional<JsonValue> item = Value(depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    } while (Take(','));
    if (!Take(']')) return std::nullopt;
    return JsonValue(std::move(items));
  }

  std::optional<JsonValue> ObjectValue(int depth) {
    Take('{');
    JsonValue::Object members;
    if (Take('}')) return JsonValue(std::move(members));
    do {
      Space();
      std::optional<std::string> name = StringValue();
      if (!name || !Take(':')) return std::nullopt;
      std::optional<JsonValue> member = Value(depth + 1);
      if (!member) return std::nullopt;
      members.emplace_back(std::move(*name), std::move(*member));
    } while (Take(','));
    if (!Take('}')) return std::nullopt;
    return JsonValue(std::move(members));
  }

  std::string_view text;
  std::size_t at = 0;
};

void AppendValue(std::string& out, const JsonValue& value) {
  if (value.IsNull()) {
    out += "null";
  } else if (const bool* b = value.Bool()) {
    out += *b ? "true" : "false";
  } else if (const std::int64_t* n = value.Number()) {
    out += std::to_string(*n);
  } else if (const std::string* s = value.String()) {
    AppendString(out, *s);
  } else if (const JsonValue::Array* items = value.Items()) {
    out += '[';
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (i != 0) out += ',';
      AppendValue(out, (*items)[i]);
    }
    out += ']';
  } else if (const JsonValue::Object* members = value.Members()) {
    out += '{';
    for (std::size_t i = 0; i < members->size(); ++i) {
      if (i != 0) out += ',';
      AppendString(out, (*members)[i].first);
      out += ':';
      AppendValue(out, (*members)[i].second);
    }
    out += '}';
  }
}

}  // namespace

const JsonValue* JsonValue::Member(std::string_view name) const {
  const Object* members = Members();
  if (members == nullptr) return nullptr;
  for (const auto& [key, member] : *members) {
    if (key == name) return &member;
  }
  return nullptr;
}

std::string JsonValue::Text() const {
  std::string out;
  AppendValue(out, *this);
  return out;
}

std::optional<JsonValue> ParseJson(std::string_view text) { return Reader(text).Document(); }

}  // namespace type7402
