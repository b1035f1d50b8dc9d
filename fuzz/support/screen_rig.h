#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/video_memory.h"
#include "support/fake_keyboard.h"
#include "support/fake_mouse.h"
#include "support/input_script.h"
#include "support/virtual_clock.h"
#include "ui/input/input_device.h"
#include "ui/menu/menu_tree.h"
#include "ui/screen/screen.h"
#include "ui/screen/text_window.h"

namespace type7402 {

// The settings a run of the menu or form takes from its first input byte.
struct ScreenSettings {
  explicit ScreenSettings(std::uint8_t bits)
      : mono((bits & 1) != 0),
        hideItems((bits & 2) != 0),
        noMouse((bits & 4) != 0),
        instant((bits & 8) != 0) {}

  bool mono;       // monochrome colours
  bool hideItems;  // Alt-Z hides pull-down items
  bool noMouse;    // no mouse driver installed
  bool instant;    // dialog windows at full size at once
};

// A captured screen, keyboard, mouse and virtual clock as the services, a
// text screen as a fresh start has it, and the input object
// made over them. Each cell of the screen starts
// different, so that a cell not given back shows.
class ScreenRig {
 public:
  explicit ScreenRig(const ScreenSettings& settings)
      : services{.clock = &clock,
                 .keyboard = &keyboard,
                 .mouse = settings.noMouse ? nullptr : &mouse,
                 .video = &video} {
    screen.monoMode = settings.mono;
    screen.instantWindows = settings.instant;
    screen.backdropAttr = settings.mono ? kMonoBackdropAttr : kColorBackdropAttr;
    InitMenuColors(screen);
    input.emplace(services);
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
      video.At(i) =
          Cell{static_cast<std::uint8_t>('!' + i % 90), static_cast<std::uint8_t>(i % 0x7F + 1)};
    }
  }
  ~ScreenRig() { input.reset(); }
  ScreenRig(const ScreenRig&) = delete;
  ScreenRig& operator=(const ScreenRig&) = delete;

  VideoMemory video;
  FakeKeyboard keyboard;
  FakeMouse mouse;
  VirtualClock clock;
  const Services services;
  InputScript script{clock, keyboard, mouse};
  std::optional<InputModule> input;
  Screen screen{.video = &video};
};

}  // namespace type7402
