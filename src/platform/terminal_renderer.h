#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/video_memory.h"

namespace type7402 {

// How many colours the terminal can show, chosen once at start-up.
enum class ColourMode : std::uint8_t {
  kMonochrome,      // no colours: the program's monochrome attributes
  kEightColours,    // 8 x 8 pairs; bright foregrounds are shown bold
  kSixteenColours,  // 16 x 8 pairs
};

// The terminal attributes for one video attribute byte.
struct CellStyle {
  std::int16_t pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;

  friend bool operator==(CellStyle, CellStyle) = default;
};

// The terminal's colour number (ANSI order: red is 1, blue 4, bright +8) of
// a text-mode colour number (blue is 1, red 4, bright +8).
int TerminalColour(int textColour);
// Colour pairs: with 16 colours pair 1 + 8 x foreground + background for
// each of the 128 combinations; with 8 colours pair 8 x (foreground mod 8) +
// background, where pair 0 (black on black) is the terminal's default pair.
int PairCount(ColourMode mode);
int PairForeground(ColourMode mode, int pair);  // text-mode colour numbers
int PairBackground(ColourMode mode, int pair);
CellStyle StyleFor(std::uint8_t attribute, ColourMode mode);

// What the renderer draws on: the terminal screen, one cell at a time, with
// the cursor placed last and the frame sent by Flush. Positions are 1-based.
class TerminalCanvas {
 public:
  virtual ~TerminalCanvas() = default;

  // Called first in each frame: takes a pending size change and returns true
  // when what the terminal shows was lost (resized, or given back and taken
  // again), so everything must be drawn again.
  virtual bool TakeFullRedraw() = 0;
  virtual int Columns() const = 0;
  virtual int Rows() const = 0;
  virtual void Clear() = 0;
  virtual void Put(int column, int row, Cell cell) = 0;
  // A short message on a terminal too small for the screen, written within
  // whatever size the terminal has.
  virtual void ShowNotice(std::string_view text) = 0;
  virtual void PlaceCursor(int column, int row, bool visible) = 0;
  virtual void Bell() = 0;
  virtual void Flush() = 0;
};

// Shows the first 2000 cells of the video memory on a canvas: only the cells
// that changed since the last frame, then the cursor; bells for each one rung
// since. Nothing is sent when nothing changed, and the cells are not even
// compared while the video memory's generation is the last frame's. A terminal smaller than
// 80 x 25 gets a notice instead, and the whole screen once it is large
// enough again.
class TerminalRenderer {
 public:
  static constexpr std::string_view kTooSmallNotice =
      "Please make this window at least 80 x 25 characters.";
  // More bells than this in one frame are rung as this many.
  static constexpr std::uint32_t kMaxBellsPerFrame = 3;

  explicit TerminalRenderer(TerminalCanvas& givenCanvas) : canvas(givenCanvas) {}

  void Render(const VideoMemory& video);
  // The next frame draws everything.
  void Invalidate() { fullRedraw = true; }

 private:
  static constexpr int kShownCells = kScreenColumns * kScreenRows;

  TerminalCanvas& canvas;
  std::array<Cell, kShownCells> shown{};
  bool fullRedraw = true;
  std::uint64_t shownGeneration = 0;
  bool noticeShown = false;
  int cursorColumn = 0;
  int cursorRow = 0;
  bool cursorVisible = false;
  std::uint32_t bellCount = 0;
};

}  // namespace type7402
