#include "ui/screen/screen.h"

#include "ui/screen/text_window.h"

namespace type7402 {

namespace {

constexpr std::uint8_t kExitAttr = 0x07;  // light grey on black

}  // namespace

void ScreenInit(Screen& screen, bool monochrome, bool instant) {
  ClearSavedAreas(screen);
  screen.monoMode = monochrome;
  screen.backdropAttr = monochrome ? kMonoBackdropAttr : kColorBackdropAttr;
  screen.instantWindows = instant;
  VideoMemory* video = screen.video;
  if (video == nullptr) return;
  // Only the cells that are shown: the rest of the text page stays as it is.
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    video->At(i) = Cell{kBackdropChar, screen.backdropAttr};
  }
}

void ScreenExit(const Screen& screen) {
  VideoMemory* video = screen.video;
  if (video == nullptr) return;
  // The whole screen, whatever text window a screen left behind.
  video->Window(1, 1, kScreenColumns, kScreenRows);
  video->SetTextAttr(kExitAttr);
  video->ClrScr();
}

}  // namespace type7402
