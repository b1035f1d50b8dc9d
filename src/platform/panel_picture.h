#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/video_memory.h"

namespace type7402 {

// The rows below the 80 x 25 screen: row 26, the status line, on a terminal
// of 26 rows or more, and rows 27 to 30, the telephone's display, on one of
// 30 or more.
inline constexpr int kPanelFirstRow = kScreenRows + 1;
inline constexpr int kPanelRows = 5;
inline constexpr int kPanelStatusRows = 1;

// One cell of the panel: a Unicode character in a text-mode attribute.
struct PanelCell {
  char32_t glyph = U' ';
  std::uint8_t attribute = 0x07;

  friend bool operator==(PanelCell, PanelCell) = default;
};

using PanelRow = std::array<PanelCell, kScreenColumns>;

struct PanelPicture {
  std::array<PanelRow, kPanelRows> rows{};
  std::string title;  // the terminal's title, UTF-8

  friend bool operator==(const PanelPicture&, const PanelPicture&) = default;
};

// What fills the panel. The renderer asks for its generation before every
// frame (so that must be quick) and, right after, for the picture, only when
// the generation, or the number of panel rows the terminal has, has moved
// since the last one; so Compose may rely on what Generation just found.
// Compose is given the picture it composed last; it must fill the title and
// the first `rows` rows, and may leave the others as they are.
class PanelSource {
 public:
  virtual std::uint64_t Generation() = 0;
  virtual void Compose(PanelPicture& picture, int rows) = 0;

 protected:
  ~PanelSource() = default;
};

// The program's one panel source, installed by the application for its
// life; null (the default) leaves the rows below the screen alone.
void SetPanelSource(PanelSource* source);
PanelSource* CurrentPanelSource();

}  // namespace type7402
