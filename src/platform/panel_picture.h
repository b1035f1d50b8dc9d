#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/video_memory.h"

namespace type7402 {

// The rows below the 80 x 25 screen: row 26, the status line, on a terminal
// of 26 rows or more, and rows 27 to 30, the telephone's display, on one of
// 30 or more. They span the terminal's whole width.
inline constexpr int kPanelFirstRow = kScreenRows + 1;
inline constexpr int kPanelRows = 5;
inline constexpr int kPanelStatusRows = 1;
// The panel's own colours, light grey on black: never the terminal's default.
inline constexpr std::uint8_t kPanelAttribute = 0x07;

// One cell of the panel: a Unicode character in a text-mode attribute.
struct PanelCell {
  char32_t glyph = U' ';
  std::uint8_t attribute = kPanelAttribute;

  friend bool operator==(PanelCell, PanelCell) = default;
};

// The panel as the terminal is to show it, with a mark on every cell that
// changed since the marks were last taken: a view writes only those.
class PanelPicture {
 public:
  // Every cell blank and marked, `width` columns wide (at least the screen's).
  void Reset(int width);
  int Columns() const { return width; }
  // Positions are 1-based terminal columns and rows.
  const PanelCell& At(int column, int row) const { return cells[Index(column, row)]; }
  // Marks the cell only when it differs.
  void Set(int column, int row, PanelCell cell) {
    const std::size_t index = Index(column, row);
    if (cells[index] == cell) return;
    cells[index] = cell;
    marks[index / kMarkBits] |= std::uint64_t{1} << (index % kMarkBits);
    marked = true;
  }
  bool AnyMarked() const { return marked; }
  // Hands every marked cell to `write(column, row, cell)`, row by row and
  // left to right, and clears the marks.
  template <typename Write>
  void TakeMarked(Write write);
  // The same, each run of marked neighbours in a row handed at once to
  // `write(column, row, cells)`, `cells` a span from that column rightwards.
  template <typename Write>
  void TakeMarkedRuns(Write write);

  std::string title;  // the terminal's title, UTF-8

 private:
  static constexpr std::size_t kMarkBits = 64;
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>((row - kPanelFirstRow) * width + column - 1);
  }

  int width = 0;
  std::vector<PanelCell> cells;
  std::vector<std::uint64_t> marks;
  bool marked = false;
};

template <typename Write>
void PanelPicture::TakeMarked(Write write) {
  if (!marked) return;
  for (std::size_t word = 0; word < marks.size(); ++word) {
    std::uint64_t bits = marks[word];
    marks[word] = 0;
    while (bits != 0) {
      const std::size_t index = word * kMarkBits + static_cast<std::size_t>(std::countr_zero(bits));
      bits &= bits - 1;
      const auto at = static_cast<int>(index);
      write(at % width + 1, kPanelFirstRow + at / width, cells[index]);
    }
  }
  marked = false;
}

template <typename Write>
void PanelPicture::TakeMarkedRuns(Write write) {
  if (!marked) return;
  std::size_t runStart = 0;
  std::size_t runLength = 0;
  const auto handOver = [&] {
    if (runLength == 0) return;
    const auto at = static_cast<int>(runStart);
    write(at % width + 1, kPanelFirstRow + at / width,
          std::span<const PanelCell>(cells.data() + runStart, runLength));
    runLength = 0;
  };
  const auto rowWidth = static_cast<std::size_t>(width);
  for (std::size_t word = 0; word < marks.size(); ++word) {
    std::uint64_t bits = marks[word];
    marks[word] = 0;
    while (bits != 0) {
      const std::size_t index = word * kMarkBits + static_cast<std::size_t>(std::countr_zero(bits));
      bits &= bits - 1;
      if (runLength != 0 && index == runStart + runLength && index % rowWidth != 0) {
        ++runLength;
        continue;
      }
      handOver();
      runStart = index;
      runLength = 1;
    }
  }
  handOver();
  marked = false;
}

// What fills the panel. The renderer asks Changed before every frame (so it
// must be quick) and, only when it is true, Compose; or Compose with `whole`
// after it reset the picture (the terminal was cleared, or its size
// changed), when every row must be drawn in full. Either way Compose fills
// the title and the first `rows` rows and sets only what changed.
class PanelSource {
 public:
  virtual bool Changed(int rows) = 0;
  virtual void Compose(PanelPicture& picture, int rows, bool whole) = 0;

 protected:
  ~PanelSource() = default;
};

}  // namespace type7402
