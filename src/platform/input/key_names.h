#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/key_code.h"

namespace type7402 {

// The shortcut keys by name, with the (character, scan) pair the program
// receives for them: "Alt-A".."Alt-Z", "Alt-0".."Alt-9" and
// "F1".."F10" (case-insensitive).
std::optional<KeyCode> ParseKeyName(std::string_view name);
// The name of a pair, as ParseKeyName takes it; the pair in hex otherwise.
std::string KeyName(KeyCode key);

// Alt-Z: hides the highlighted pull-down item when "/Quorum" is given.
inline constexpr KeyCode kHideItemKey{0, 0x2C};

}  // namespace type7402
