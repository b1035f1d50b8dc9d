#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace type7402 {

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

// The attribute byte of a foreground and background colour.
std::uint8_t ColorAttr(std::uint8_t foreground, std::uint8_t background);

// Saves the screen under the window, draws a double-line frame growing from
// the centre (at once with instantWindows) and the title, and leaves the
// inside as the current text window, cursor at (1, 1), in textColor on
// backColor. In monochrome mode the WindowSpec's colours are replaced for good.
void OpenWindow(WindowSpec& spec);
// The same with a single-line frame, no title, no growing and the colours as
// given.
void OpenPullDown(const WindowSpec& spec);
// Restores the newest saved area, the text window, attribute and cursor of
// before it was opened, and stores the restored rectangle into the WindowSpec's
// corners. False, with nothing changed, when nothing is saved.
bool CloseWindow(WindowSpec& spec);

// Number of saved areas on the stack: every screen leaves it as it found it.
std::size_t SavedAreaCount();
// Drops every saved area without restoring anything (screen set-up).
void ClearSavedAreas();

}  // namespace type7402
