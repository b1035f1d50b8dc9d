#pragma once

#include <cstdint>

#include "ui/screen/text_window.h"

namespace type7402 {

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
