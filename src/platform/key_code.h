#pragma once

#include <cstdint>

namespace type7402 {

// One input, as the PC keyboard BIOS gives it: (character, 0) for an ordinary
// key, (0, scan code) for an extended key, a zone's pair for a mouse click.
struct KeyCode {
  std::uint8_t character = 254;
  std::uint8_t scan = 254;

  friend constexpr bool operator==(KeyCode, KeyCode) = default;
};

inline constexpr KeyCode kNoKey{254, 254};

}  // namespace type7402
