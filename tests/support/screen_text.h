#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video_memory.h"

namespace type7402 {

// Reading the captured screen in tests. Positions are 1-based, edges
// included; text is the cells' code page 437 bytes as they are.

// The characters of `row` from `firstColumn` to `lastColumn`.
std::string RowText(const VideoMemory& video, int row, int firstColumn = 1,
                    int lastColumn = kScreenColumns);
// The attributes of the same cells.
std::vector<std::uint8_t> RowAttributes(const VideoMemory& video, int row, int firstColumn = 1,
                                        int lastColumn = kScreenColumns);
// The rectangle as lines joined by '\n', for a literal comparison of a box.
std::string BoxText(const VideoMemory& video, int x1, int y1, int x2, int y2);
// The whole 80 x 25 screen, trailing spaces of each row dropped, rows joined
// by '\n': for failure messages and for searching.
std::string ScreenText(const VideoMemory& video);

struct ScreenPosition {
  int column = 0;
  int row = 0;
  friend bool operator==(ScreenPosition, ScreenPosition) = default;
};
// The first place (row by row) where `text` stands within one row.
std::optional<ScreenPosition> FindText(const VideoMemory& video, std::string_view text);

// True when every cell of the rectangle has attribute `attribute`.
bool AllAttributes(const VideoMemory& video, int x1, int y1, int x2, int y2,
                   std::uint8_t attribute);

}  // namespace type7402
