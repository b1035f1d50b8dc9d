/*
 * Maps video attributes to terminal colour pairs and draws each frame as its difference from the
 * last. StyleFor numbers the pairs and PairForeground and PairBackground take them apart, so all
 * three must keep one layout per mode. Render compares the video memory with its own copy of the
 * cells, which a full redraw bypasses and refills.
 */
#include "platform/terminal_renderer.h"

#include <algorithm>

namespace type7402 {
namespace {

// Swaps bits 0 and 2 of the colour: bright red, 12, becomes 1 + 8 = 9.
constexpr std::array<int, 8> kTerminalOrder = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBright = 8;
constexpr int kBackgrounds = 8;

}  // namespace

int TerminalColour(int textColour) {
  return kTerminalOrder[static_cast<std::size_t>(textColour & 7)] + (textColour & kBright);
}

int PairCount(ColourMode mode) {
  switch (mode) {
    case ColourMode::kSixteenColours:
      // One more than the 128 combinations, because pair 0 is left out of the numbering.
      return 1 + 16 * kBackgrounds;
    case ColourMode::kEightColours:
      return 8 * kBackgrounds;
    case ColourMode::kMonochrome:
      break;
  }
  return 0;
}

int PairForeground(ColourMode mode, int pair) {
  // With sixteen colours the pair must be at least 1.
  return mode == ColourMode::kSixteenColours ? (pair - 1) / kBackgrounds : pair / kBackgrounds;
}

int PairBackground(ColourMode mode, int pair) {
  return mode == ColourMode::kSixteenColours ? (pair - 1) % kBackgrounds : pair % kBackgrounds;
}

CellStyle StyleFor(std::uint8_t attribute, ColourMode mode) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  switch (mode) {
    case ColourMode::kSixteenColours:
      // Attribute 0x1E has foreground 14 and background 1, giving pair 1 + 112 + 1 = 114.
      style.pair = static_cast<std::int16_t>(1 + foreground * kBackgrounds + background);
      break;
    case ColourMode::kEightColours:
      style.pair = static_cast<std::int16_t>((foreground & 7) * kBackgrounds + background);
      style.bold = (foreground & kBright) != 0;
      break;
    case ColourMode::kMonochrome:
      // As a monochrome adapter shows it: a light background is inverse
      // video, a bright foreground is bold.
      style.reverse = background != 0;
      style.bold = (foreground & kBright) != 0;
      break;
  }
  return style;
}

void TerminalRenderer::Render(const VideoMemory& video) {
  if (canvas.TakeFullRedraw()) fullRedraw = true;
  bool changed = false;

  const std::uint32_t bells = video.BellCount();
  // The unsigned difference stays right when the counter wraps; bells above the limit are dropped,
  // not held for later frames.
  for (std::uint32_t i = 0; i < std::min(bells - bellCount, kMaxBellsPerFrame); ++i) {
    canvas.Bell();
    changed = true;
  }
  bellCount = bells;

  if (canvas.Columns() < kScreenColumns || canvas.Rows() < kScreenRows) {
    if (!noticeShown || fullRedraw) {
      canvas.Clear();
      canvas.ShowNotice(kTooSmallNotice);
      changed = true;
      noticeShown = true;
      fullRedraw = false;
    }
    if (changed) canvas.Flush();
    return;
  }
  if (noticeShown) {
    noticeShown = false;
    // The notice overwrote the screen but not the saved cells, so comparing with them would leave
    // parts undrawn.
    fullRedraw = true;
  }

  if (fullRedraw) canvas.Clear();
  bool cellsWritten = fullRedraw;
  const bool cellsMayDiffer = fullRedraw || video.Generation() != shownGeneration;
  shownGeneration = video.Generation();
  for (int index = 0; cellsMayDiffer && index < kShownCells; ++index) {
    const Cell cell = video.At(index);
    Cell& last = shown[static_cast<std::size_t>(index)];
    if (!fullRedraw && cell == last) continue;
    // Index 81 lands at column 2, row 2.
    canvas.Put(index % kScreenColumns + 1, index / kScreenColumns + 1, cell);
    last = cell;
    cellsWritten = true;
  }

  const int column = std::clamp(video.CursorColumn(), 1, kScreenColumns);
  const int row = std::clamp(video.CursorRow(), 1, kScreenRows);
  // Writing cells moves the terminal's cursor, so it is placed again after.
  if (cellsWritten || column != cursorColumn || row != cursorRow ||
      video.CursorVisible() != cursorVisible) {
    canvas.PlaceCursor(column, row, video.CursorVisible());
    cursorColumn = column;
    cursorRow = row;
    cursorVisible = video.CursorVisible();
    changed = true;
  }
  // Cleared only here and after the notice, so a request for a full redraw lasts until one is
  // drawn.
  fullRedraw = false;
  if (changed) canvas.Flush();
}

}  // namespace type7402
