/*
 * Keeps a text screen whose console output lands at an absolute cursor position inside the current
 * window. Window() and GotoXY() ignore positions outside their bounds, so the writing and clearing
 * code can index cells without checks. Text goes through WriteChar(), which calls NewLine() to
 * move down or scroll.
 */
#include "platform/video_memory.h"

namespace type7402 {

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kBlinkBit = 0x80;

}  // namespace

void VideoMemory::Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  windowX1 = x1;
  windowY1 = y1;
  windowX2 = x2;
  windowY2 = y2;
  cursorX = x1;
  cursorY = y1;
}

void VideoMemory::GotoXY(int x, int y) {
  // Window-relative to absolute: in a window starting at column 10, x = 3 gives 10 + 3 - 1 = 12.
  const int column = windowX1 + x - 1;
  const int row = windowY1 + y - 1;
  if (x < 1 || y < 1 || column > windowX2 || row > windowY2) return;
  cursorX = column;
  cursorY = row;
}

void VideoMemory::Write(std::string_view text) {
  for (const char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

void VideoMemory::WriteChar(std::uint8_t character) {
  switch (character) {
    case kBell:
      ++bellCount;
      return;
    case kBackspace:
      if (cursorX > windowX1) --cursorX;
      return;
    case kLineFeed:
      NewLine();
      return;
    case kCarriageReturn:
      cursorX = windowX1;
      return;
    default:
      break;
  }
  CellAt(cursorX, cursorY) = Cell{character, textAttr};
  // As the DOS console does, the cursor wraps (and the window scrolls) as
  // soon as the last column is written, not when the next glyph arrives.
  if (++cursorX > windowX2) {
    cursorX = windowX1;
    NewLine();
  }
}

// Leaves the column alone, so a bare line feed moves straight down.
void VideoMemory::NewLine() {
  if (cursorY < windowY2) {
    ++cursorY;
    return;
  }
  // The cursor is on the bottom row and stays there while the rows move up; going from top to
  // bottom reads each row before it is overwritten.
  for (int row = windowY1; row < windowY2; ++row) {
    for (int column = windowX1; column <= windowX2; ++column) {
      CellAt(column, row) = CellAt(column, row + 1);
    }
  }
  for (int column = windowX1; column <= windowX2; ++column) {
    CellAt(column, windowY2) = Cell{' ', textAttr};
  }
}

void VideoMemory::ClrEol() {
  for (int column = cursorX; column <= windowX2; ++column) {
    CellAt(column, cursorY) = Cell{' ', textAttr};
  }
}

void VideoMemory::ClrScr() {
  for (int row = windowY1; row <= windowY2; ++row) {
    for (int column = windowX1; column <= windowX2; ++column) {
      CellAt(column, row) = Cell{' ', textAttr};
    }
  }
  cursorX = windowX1;
  cursorY = windowY1;
}

void VideoMemory::TextColor(std::uint8_t color) {
  // Colours above 15 mean blink, as the console unit takes them.
  if (color > 0x0F) color = static_cast<std::uint8_t>((color & 0x0F) | kBlinkBit);
  // Mask 0x70 keeps the background but drops the old blink bit, so a colour of 0..15 ends
  // blinking: 0x9C with colour 7 becomes 0x17.
  textAttr = static_cast<std::uint8_t>((textAttr & 0x70) | color);
}

void VideoMemory::TextBackground(std::uint8_t color) {
  // Foreground and blink stay: 0x17 with colour 4 becomes 0x07 | 0x40 = 0x47.
  textAttr = static_cast<std::uint8_t>((textAttr & 0x8F) | ((color & 0x07) << 4));
}

}  // namespace type7402
