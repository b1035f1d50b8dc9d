#pragma once

#include <cstdint>

#include "ui/screen/text_window.h"

namespace type7402 {

inline constexpr std::uint8_t kBackdropChar = 178;  // dark shade
inline constexpr std::uint8_t kColorBackdropAttr = 0x17;
inline constexpr std::uint8_t kMonoBackdropAttr = 0x07;

// The colours of the bar and the pull-downs, text-mode colour numbers.
struct MenuColors {
  std::uint8_t barBack = 7;
  std::uint8_t barText = 0;
  std::uint8_t barHot = 4;
  std::uint8_t barMarkText = 7;
  std::uint8_t barMarkBack = 0;
  std::uint8_t dropBack = 3;
  std::uint8_t dropText = 0;
  std::uint8_t dropHot = 4;
  std::uint8_t dropMarkText = 7;
  std::uint8_t dropMarkBack = 0;
  std::uint8_t dropFrame = 15;
};

inline constexpr MenuColors kColorMenuColors{};
inline constexpr MenuColors kMonoMenuColors{0, 7, 15, 0, 7, 0, 7, 15, 0, 7, 7};

// The text screen of the run: the video memory it is drawn in, its colours,
// whether windows grow, and the saved areas of the open windows. One is made
// at start-up and handed to every layer that draws.
struct Screen {
  // Null: nothing is drawn.
  VideoMemory* video = nullptr;
  // Monochrome colours throughout: menus, dialog windows, form highlight.
  bool monoMode = false;
  // Dialog windows appear at full size at once instead of growing.
  bool instantWindows = false;
  // Attribute of the backdrop: light grey on blue, or on black in monochrome.
  std::uint8_t backdropAttr = kColorBackdropAttr;
  MenuColors menuColors = kColorMenuColors;
  WindowStack windows{};
};

// Start-up: empties the stack of saved areas, takes the colours (monochrome
// on a terminal without colours, as video mode 7 was, or when asked for) and
// whether windows appear at once, and fills the screen's video memory with
// the backdrop.
void ScreenInit(Screen& screen, bool monochrome, bool instant);
// Exit: the whole screen cleared to light grey on black, cursor top left.
void ScreenExit(const Screen& screen);

// The start-up and exit steps of the screen module over the screen it
// holds, drawn in `video`: ScreenInit on construction, ScreenExit on
// destruction.
class ScreenModule {
 public:
  ScreenModule(VideoMemory* video, bool monochrome, bool instant) : screen{.video = video} {
    ScreenInit(screen, monochrome, instant);
  }
  ~ScreenModule() { ScreenExit(screen); }
  ScreenModule(const ScreenModule&) = delete;
  ScreenModule& operator=(const ScreenModule&) = delete;

  Screen screen;
};

}  // namespace type7402
