#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace type7402 {

// A JSON value as the program writes and reads its own lines: null, true
// or false, an integer, a string, an array or an object whose members keep
// their order.
class JsonValue {
 public:
  using Array = std::vector<JsonValue>;
  using Object = std::vector<std::pair<std::string, JsonValue>>;

  JsonValue() = default;
  JsonValue(bool flag) : data(flag) {}                      // NOLINT: a JSON literal
  JsonValue(std::int64_t number) : data(number) {}          // NOLINT
  JsonValue(int number) : data(std::int64_t{number}) {}     // NOLINT
  JsonValue(std::string text) : data(std::move(text)) {}    // NOLINT
  JsonValue(const char* text) : data(std::string(text)) {}  // NOLINT
  JsonValue(Array items) : data(std::move(items)) {}        // NOLINT
  JsonValue(Object members) : data(std::move(members)) {}   // NOLINT

  bool IsNull() const { return std::holds_alternative<std::monostate>(data); }
  const std::string* String() const { return std::get_if<std::string>(&data); }
  const std::int64_t* Number() const { return std::get_if<std::int64_t>(&data); }
  const bool* Bool() const { return std::get_if<bool>(&data); }
  const Array* Items() const { return std::get_if<Array>(&data); }
  const Object* Members() const { return std::get_if<Object>(&data); }
  // An object's member, or nothing (also for a value that is no object).
  const JsonValue* Member(std::string_view name) const;

  // The value on one line, without spaces: strings escaped so that the line
  // is valid UTF-8 whatever bytes they hold (a byte that is not UTF-8
  // becomes U+FFFD).
  std::string Text() const;

 private:
  std::variant<std::monostate, bool, std::int64_t, std::string, Array, Object> data;
};

// Parses one JSON text; nothing when it is not one, or holds a number with
// a fraction or an exponent (the program writes none).
std::optional<JsonValue> ParseJson(std::string_view text);

// An object's members one by one, in the order added.
class JsonObject {
 public:
  JsonObject& Add(std::string name, JsonValue value) {
    members.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  // The string, or null when it is empty.
  JsonObject& AddText(std::string name, const std::string& text) {
    return Add(std::move(name), text.empty() ? JsonValue() : JsonValue(text));
  }
  JsonValue Value() const { return JsonValue(members); }

 private:
  JsonValue::Object members;
};

}  // namespace type7402
