#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services.h"
#include "platform/video_memory.h"
#include "support/fake_keyboard.h"
#include "support/fake_mouse.h"
#include "support/virtual_clock.h"
#include "ui/screen/screen.h"
#include "ui/screen/text_window.h"

namespace type7402 {

// Box-drawing and shade glyphs written as they look, turned into their
// code page 437 bytes, so expected boxes read like the pictures they check.
inline std::string Cp437(std::string_view utf8) {
  struct Glyph {
    std::string_view utf8;
    char cp437;
  };
  static constexpr Glyph kGlyphs[] = {
      {"╔", '\xC9'}, {"═", '\xCD'}, {"╗", '\xBB'}, {"║", '\xBA'}, {"╚", '\xC8'},
      {"╝", '\xBC'}, {"┌", '\xDA'}, {"─", '\xC4'}, {"┐", '\xBF'}, {"│", '\xB3'},
      {"└", '\xC0'}, {"┘", '\xD9'}, {"▓", '\xB2'},
  };
  std::string out;
  while (!utf8.empty()) {
    bool matched = false;
    for (const Glyph& glyph : kGlyphs) {
      if (utf8.starts_with(glyph.utf8)) {
        out += glyph.cp437;
        utf8.remove_prefix(glyph.utf8.size());
        matched = true;
        break;
      }
    }
    if (!matched) {
      out += utf8.front();
      utf8.remove_prefix(1);
    }
  }
  return out;
}

// A captured screen, keyboard, mouse and virtual clock as the services, and a fresh text screen
// (colours, windows that grow, no saved areas) to draw on.
class ScreenTest : public ::testing::Test {
 protected:
  // Every cell a different character and attribute, so that a restore that
  // is off by one cell shows.
  void FillPattern() {
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
      video.At(i) =
          Cell{static_cast<std::uint8_t>('!' + i % 90), static_cast<std::uint8_t>(i % 0x7F + 1)};
    }
  }

  VideoMemory video;
  FakeKeyboard keyboard;
  FakeMouse mouse;
  VirtualClock clock;
  const Services services{.clock = &clock, .keyboard = &keyboard, .mouse = &mouse, .video = &video};
  Screen screen{.video = &video};
};

}  // namespace type7402
