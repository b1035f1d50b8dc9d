#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video_memory.h"

namespace type7402 {

struct Screen;

// One framed window. Colours are text-mode colour numbers: foreground 0..15
// (above 15: blink plus the low four bits, so 143 is blinking white),
// background 0..7.
struct WindowSpec {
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

// The attribute byte of a foreground and background colour.
std::uint8_t ColorAttr(std::uint8_t foreground, std::uint8_t background);

// Saves the screen under the window on the screen's stack, draws a
// double-line frame growing from the centre (at once with instantWindows)
// and the title, and leaves the inside as the current text window, cursor at
// (1, 1), in textColor on backColor. In monochrome mode the WindowSpec's
// colours are replaced for good.
void OpenWindow(Screen& screen, WindowSpec& spec);
// The same with a single-line frame, no title, no growing and the colours as
// given.
void OpenPullDown(Screen& screen, const WindowSpec& spec);
// Restores the newest saved area, the text window, attribute and cursor of
// before it was opened, and stores the restored rectangle into the WindowSpec's
// corners. False, with nothing changed, when nothing is saved.
bool CloseWindow(Screen& screen, WindowSpec& spec);

// Number of saved areas on the stack: every screen leaves it as it found it.
std::size_t SavedAreaCount(const Screen& screen);
// Drops every saved area without restoring anything (screen set-up).
void ClearSavedAreas(Screen& screen);

}  // namespace type7402
