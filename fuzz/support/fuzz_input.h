#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace type7402 {

// The fuzzer's bytes taken from the front: settings first, then the
// payload. Past the end every read gives zero or an empty span, so a short
// input is still a valid one.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : rest(data, size) {}

  std::uint8_t Byte() {
    if (rest.empty()) return 0;
    const std::uint8_t byte = rest.front();
    rest = rest.subspan(1);
    return byte;
  }
  // Little-endian, as the program's files hold their numbers.
  std::uint16_t Word() {
    const std::uint8_t low = Byte();
    return static_cast<std::uint16_t>(low | Byte() << 8);
  }
  // Up to `count` bytes.
  std::span<const std::uint8_t> Take(std::size_t count) {
    const std::span<const std::uint8_t> taken = rest.first(std::min(count, rest.size()));
    rest = rest.subspan(taken.size());
    return taken;
  }
  std::span<const std::uint8_t> Rest() { return Take(rest.size()); }
  bool Empty() const { return rest.empty(); }

 private:
  std::span<const std::uint8_t> rest;
};

}  // namespace type7402
