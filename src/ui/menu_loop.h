#pragma once

#include "platform/key_code.h"

namespace type7402::menu_keys {

// The keys the menu loop acts on besides shortcuts and hot letters.
inline constexpr KeyCode kEnter{13, 0};
inline constexpr KeyCode kBackspace{8, 0};
inline constexpr KeyCode kTab{9, 0};
inline constexpr KeyCode kEsc{27, 0};
inline constexpr KeyCode kHome{0, 0x47};
inline constexpr KeyCode kUp{0, 0x48};
inline constexpr KeyCode kPgUp{0, 0x49};
inline constexpr KeyCode kLeft{0, 0x4B};
inline constexpr KeyCode kRight{0, 0x4D};
inline constexpr KeyCode kEnd{0, 0x4F};
inline constexpr KeyCode kDown{0, 0x50};
inline constexpr KeyCode kPgDn{0, 0x51};
// Alt-Z: hides the highlighted pull-down item when "/Quorum" was given.
inline constexpr KeyCode kHideItem{0, 0x2C};

}  // namespace type7402::menu_keys
