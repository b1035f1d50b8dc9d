#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video_memory.h"

namespace type7402 {

// One framed window. Colours are text-mode colour numbers: foreground 0..15
// (above 15: blink plus the low four bits, so 143 is blinking white),
// background 0..7.
struct WindowFrame {
  std::uint8_t x1 = 1;  // frame corners, 1-based screen column and row
  std::uint8_t y1 = 1;
  std::uint8_t x2 = 1;
  std::uint8_t y2 = 1;
  std::string title;  // written on the top frame line
  std::uint8_t frameColor = 15;
  std::uint8_t titleColor = 14;
  std::uint8_t textColor = 15;
  std::uint8_t backColor = 0;
};

// A rectangle of screen cells, corners 1-based and inclusive.
struct WindowRect {
  int x1 = 1;
  int y1 = 1;
  int x2 = 0;
  int y2 = 0;

  bool Empty() const { return x1 > x2 || y1 > y2; }
  std::size_t CellCount() const {
    return Empty() ? 0
                   : static_cast<std::size_t>(x2 - x1 + 1) * static_cast<std::size_t>(y2 - y1 + 1);
  }
};

// What opening a window saved, to be given back when it closes.
struct SavedWindow {
  // The text window, attribute and cursor (within the window) of before.
  WindowRect window;
  std::uint8_t textAttr = 7;
  int cursorX = 1;
  int cursorY = 1;
  // The saved rectangle and its cells, row by row; no cells when they could
  // not be kept.
  WindowRect area;
  std::vector<Cell> cells;
};

// The saved areas of the open windows, newest last.
struct WindowStack {
  std::vector<SavedWindow> entries;
  std::size_t savedCells = 0;
  // Windows opened while not even an entry could be recorded.
  std::size_t unrecorded = 0;
};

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

// The attribute byte of a foreground and background colour.
std::uint8_t ColorAttr(std::uint8_t foreground, std::uint8_t background);

// Saves the screen under the window on the screen's stack, draws a
// double-line frame growing from the centre (at once with instantWindows)
// and the title, and leaves the inside as the current text window, cursor at
// (1, 1), in textColor on backColor. In monochrome mode the WindowFrame's
// colours are replaced for good.
void OpenWindow(Screen& screen, WindowFrame& window);
// The same with a single-line frame, no title, no growing and the colours as
// given.
void OpenPullDown(Screen& screen, const WindowFrame& window);
// Restores the newest saved area, the text window, attribute and cursor of
// before it was opened, and stores the restored rectangle into the WindowFrame's
// corners. False, with nothing changed, when nothing is saved.
bool CloseWindow(Screen& screen, WindowFrame& window);

// Number of saved areas on the stack: every screen leaves it as it found it.
std::size_t SavedAreaCount(const Screen& screen);
// Drops every saved area without restoring anything (screen set-up).
void ClearSavedAreas(Screen& screen);

}  // namespace type7402
