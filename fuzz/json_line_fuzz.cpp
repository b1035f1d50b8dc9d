// Any bytes as a line of the service log: what reads is written again as one
// line of valid UTF-8 without a raw control character, and that line reads
// back as itself; any bytes as a string are written as that line too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/utf8.h"
#include "shell/service_log/json_value.h"
#include "support/fuzz_check.h"

namespace {

// One line of valid UTF-8 that a terminal cannot take for a control.
bool SafeLine(std::string_view line) {
  for (const char c : line) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return type7402::IsWellFormedUtf8(line);
}

// `line` reads, and is written again byte for byte.
void WrittenAsItself(const std::string& line) {
  FUZZ_CHECK(SafeLine(line));
  const std::optional<type7402::Json> again = type7402::ParseJson(line);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(type7402::JsonLine(*again) == line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const std::optional<type7402::Json> value = type7402::ParseJson(bytes)) {
    WrittenAsItself(type7402::JsonLine(*value));
  }
  const type7402::Json text = std::string(bytes);
  const std::string line = type7402::JsonLine(text);
  WrittenAsItself(line);
  FUZZ_CHECK(type7402::ParseJson(line)->get<std::string>() == type7402::WellFormedUtf8(bytes));
  return 0;
}
