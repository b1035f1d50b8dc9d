#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace type7402 {

// The program's JSON: objects keep their members in the order added, as
// the lines the program writes list them.
using Json = nlohmann::ordered_json;

// The value on one line, without spaces. Every string comes out as valid
// UTF-8 whatever bytes it holds (each ill-formed piece becomes U+FFFD), and
// every control character, DEL included, as an escape.
std::string JsonLine(const Json& value);

// One JSON text; nothing when it is not one, holds a number that is no
// 64-bit integer (the program writes no other), or nests deeper than the
// program's lines do. Bytes that are not UTF-8 are read as U+FFFD.
std::optional<Json> ParseJson(std::string_view text);

// The string, or null when it is empty.
Json TextOrNull(const std::string& text);

// An object's member, or nothing (also for a value that is no object).
const Json* JsonMember(const Json& value, std::string_view name);

}  // namespace type7402
