#include "shell/service_log/json_value.h"

#include <cstdint>
#include <limits>

#include "platform/base/utf8.h"

namespace type7402 {
namespace {

// Deeper than any line the program writes; a hostile line cannot make the
// writer, which recurses, exhaust the stack.
constexpr int kDeepest = 32;

constexpr std::string_view kDelete = "\x7F";
constexpr std::string_view kDeleteEscape = "\\u007f";

bool IsWholeNumber(const Json& value) {
  if (value.is_number_float()) return false;
  return !value.is_number_unsigned() ||
         value.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max();
}

}  // namespace

std::string JsonLine(const Json& value) {
  std::string line = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  // DEL is printable to JSON but not to a terminal. Outside strings a line
  // holds only printable ASCII, so every DEL is one inside a string.
  for (std::size_t at = line.find(kDelete); at != std::string::npos;
       at = line.find(kDelete, at + kDeleteEscape.size())) {
    line.replace(at, kDelete.size(), kDeleteEscape);
  }
  return line;
}

std::optional<Json> ParseJson(std::string_view text) {
  bool refused = false;
  const Json::parser_callback_t check = [&refused](int depth, Json::parse_event_t event,
                                                   Json& parsed) {
    if (depth > kDeepest) refused = true;
    if (event == Json::parse_event_t::value && parsed.is_number() && !IsWholeNumber(parsed)) {
      refused = true;
    }
    return !refused;
  };
  Json value = Json::parse(WellFormedUtf8(text), check, false);
  if (refused || value.is_discarded()) return std::nullopt;
  return value;
}

Json TextOrNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

const Json* JsonMember(const Json& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(std::string(name));
  return found == value.end() ? nullptr : &*found;
}

}  // namespace type7402
