#pragma once

#include <cstdint>

namespace type7402 {

// Screen globals, set by ScreenInit.
// Monochrome colours throughout: menus, dialog windows, form highlight.
extern bool monoMode;
// Dialog windows appear at full size at once instead of growing ("/E").
extern bool instantWindows;
// Attribute of the backdrop: light grey on blue, or on black in monochrome.
extern std::uint8_t backdropAttr;

inline constexpr std::uint8_t kBackdropChar = 178;  // dark shade
inline constexpr std::uint8_t kColorBackdropAttr = 0x17;
inline constexpr std::uint8_t kMonoBackdropAttr = 0x07;

// Start-up: empties the stack of saved areas, takes the colours (monochrome
// on a terminal without colours, as video mode 7 was, or when asked for) and
// whether windows appear at once, and fills the screen with the backdrop.
void ScreenInit(bool monochrome, bool instant);
// Exit: the whole screen cleared to light grey on black, cursor top left.
void ScreenExit();

// The start-up and exit steps of the screen module: ScreenInit on
// construction, ScreenExit on destruction.
class ScreenModule {
 public:
  ScreenModule(bool monochrome, bool instant) { ScreenInit(monochrome, instant); }
  ~ScreenModule() { ScreenExit(); }
  ScreenModule(const ScreenModule&) = delete;
  ScreenModule& operator=(const ScreenModule&) = delete;
};

}  // namespace type7402
