/*
 * Turns cells of the captured screen into strings, attribute lists and yes/no answers that tests
 * can compare. RowText does the character reading for BoxText, ScreenText and FindText, so they
 * share its column numbering, while the attribute functions read the cells directly.
 */
#include "support/screen_text.h"

namespace type7402 {

std::string RowText(const VideoMemory& video, int row, int firstColumn, int lastColumn) {
  std::string text;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    text += static_cast<char>(video.CellAt(column, row).character);
  }
  return text;
}

std::vector<std::uint8_t> RowAttributes(const VideoMemory& video, int row, int firstColumn,
                                        int lastColumn) {
  std::vector<std::uint8_t> attributes;
  for (int column = firstColumn; column <= lastColumn; ++column) {
    attributes.push_back(video.CellAt(column, row).attribute);
  }
  return attributes;
}

std::string BoxText(const VideoMemory& video, int x1, int y1, int x2, int y2) {
  std::string text;
  for (int row = y1; row <= y2; ++row) {
    if (row > y1) text += '\n';
    text += RowText(video, row, x1, x2);
  }
  return text;
}

std::string ScreenText(const VideoMemory& video) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line = RowText(video, row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased and an empty line remains.
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > 1) text += '\n';
    text += line;
  }
  return text;
}

std::optional<ScreenPosition> FindText(const VideoMemory& video, std::string_view text) {
  // An empty string would otherwise match at the very first cell.
  if (text.empty()) return std::nullopt;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::size_t at = RowText(video, row).find(text);
    // The index counts from 0 and columns from 1: a match at index 22 is column 23.
    if (at != std::string::npos) return ScreenPosition{static_cast<int>(at) + 1, row};
  }
  return std::nullopt;
}

bool AllAttributes(const VideoMemory& video, int x1, int y1, int x2, int y2,
                   std::uint8_t attribute) {
  // A rectangle without cells, such as x2 below x1, yields true.
  for (int row = y1; row <= y2; ++row) {
    for (int column = x1; column <= x2; ++column) {
      if (video.CellAt(column, row).attribute != attribute) return false;
    }
  }
  return true;
}

}  // namespace type7402
