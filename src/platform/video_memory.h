#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace type7402 {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
// A full 4 KB text page: the first 2000 cells are shown.
inline constexpr int kVideoCells = 2048;

struct Cell {
  std::uint8_t character = ' ';  // code page 437
  std::uint8_t attribute = 7;    // low nibble foreground, bits 4..6 background, bit 7 blink

  friend constexpr bool operator==(Cell, Cell) = default;
};

// The text screen as the DOS program saw it: video memory of code page 437
// cells plus the console services that write into it (a current text window
// with 1-based positions relative to it, wrap at its right edge, scroll at its
// bottom, clear to end of line, a current attribute, the cursor). Tests read
// the cells directly; the terminal renderer shows what changed.
class VideoMemory {
 public:
  // Direct cell access, 0-based index into the text page (row * 80 + column).
  // Taking a cell for writing counts as a change of the cells.
  Cell& At(int index) {
    ++generation;
    return cells[static_cast<std::size_t>(index)];
  }
  const Cell& At(int index) const { return cells[static_cast<std::size_t>(index)]; }
  // 1-based screen position, independent of the window.
  Cell& CellAt(int column, int row) { return At((row - 1) * kScreenColumns + (column - 1)); }
  const Cell& CellAt(int column, int row) const {
    return At((row - 1) * kScreenColumns + (column - 1));
  }

  // Text window in 1-based screen coordinates; ignored when out of range or
  // empty. Moves the cursor to the window's top left.
  void Window(int x1, int y1, int x2, int y2);
  // Cursor position relative to the window; ignored when outside it.
  void GotoXY(int x, int y);
  int WhereX() const { return cursorX - windowX1 + 1; }
  int WhereY() const { return cursorY - windowY1 + 1; }
  // Writes at the cursor with the current attribute. CR, LF, BS and BEL act
  // as control codes (BEL rings the bell); everything else is a glyph.
  void Write(std::string_view text);
  void WriteChar(std::uint8_t character);
  void ClrEol();
  void ClrScr();
  void TextColor(std::uint8_t color);       // 0..15, +128 blink
  void TextBackground(std::uint8_t color);  // 0..7
  void SetTextAttr(std::uint8_t attribute) { textAttr = attribute; }
  std::uint8_t TextAttr() const { return textAttr; }

  // Cursor shape: hidden or normal.
  void SetCursorVisible(bool visible) { cursorVisible = visible; }
  bool CursorVisible() const { return cursorVisible; }
  // Absolute 1-based cursor cell, for the renderer.
  int CursorColumn() const { return cursorX; }
  int CursorRow() const { return cursorY; }

  // Changes whenever cells may have been written: the renderer compares
  // the cells only when it differs from the last frame's.
  std::uint64_t Generation() const { return generation; }

  // Count of bells rung since start; the renderer sends one BEL for each new one.
  std::uint32_t BellCount() const { return bellCount; }

  // Asks for the next frame to draw the whole terminal anew, as after
  // Ctrl-L: for a change that moves rows of the screen, which a terminal
  // update might otherwise make by moving the terminal's own rows, the
  // ones below the screen with them. Counted, for the renderer.
  void WantWholeRedraw() { ++wholeRedraws; }
  std::uint32_t WholeRedraws() const { return wholeRedraws; }

  int WindowX1() const { return windowX1; }
  int WindowY1() const { return windowY1; }
  int WindowX2() const { return windowX2; }
  int WindowY2() const { return windowY2; }

 private:
  void NewLine();

  std::array<Cell, kVideoCells> cells{};
  int windowX1 = 1;
  int windowY1 = 1;
  int windowX2 = kScreenColumns;
  int windowY2 = kScreenRows;
  int cursorX = 1;  // absolute column
  int cursorY = 1;  // absolute row
  std::uint8_t textAttr = 7;
  bool cursorVisible = true;
  std::uint32_t bellCount = 0;
  std::uint32_t wholeRedraws = 0;
  std::uint64_t generation = 0;
};

}  // namespace type7402
