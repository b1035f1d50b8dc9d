#include "platform/screen/panel_writer.h"

#include <algorithm>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"

namespace type7402 {
namespace {

void AppendGlyph(std::string& bytes, char32_t glyph) {
  if (glyph < 0x80) {
    bytes.push_back(static_cast<char>(glyph));
  } else {
    AppendUtf8(bytes, glyph);
  }
}

}  // namespace

void PanelWriter::Clear(int givenWidth) {
  width = std::max(givenWidth, 1);
  shown.assign(static_cast<std::size_t>(width) * kPanelRows, std::nullopt);
  writes.clear();
}

bool PanelWriter::AppendCellsAgain(int row, int fromColumn, int toColumn, std::uint8_t attribute,
                                   std::size_t limit) {
  const std::size_t start = bytes.size();
  for (int column = fromColumn; column < toColumn; ++column) {
    const std::optional<PanelCell>& cell = Shown(column, row);
    if (bytes.size() - start >= limit || !cell || cell->attribute != attribute) {
      bytes.resize(start);
      return false;
    }
    AppendGlyph(bytes, cell->glyph);
  }
  if (bytes.size() - start >= limit) {
    bytes.resize(start);
    return false;
  }
  return true;
}

void PanelWriter::MoveTo(const Write& write, Position& at) {
  const std::string* move = &terminal.moveTo(write.column, write.row);
  if (write.row == at.row && write.column > at.column) {
    const std::string& right = terminal.moveRight(write.column - at.column);
    if (!right.empty() && right.size() < move->size()) move = &right;
    if (AppendCellsAgain(write.row, at.column, write.column, at.style, move->size())) return;
    if (write.cell.attribute != at.style) {
      // The gap may be in the attribute the cell changes to anyway.
      const std::size_t before = bytes.size();
      bytes += terminal.changeStyle(at.style, write.cell.attribute);
      if (AppendCellsAgain(write.row, at.column, write.column, write.cell.attribute,
                           move->size())) {
        at.style = write.cell.attribute;
        return;
      }
      bytes.resize(before);
    }
  }
  bytes += *move;
}

const std::string& PanelWriter::Take() {
  bytes.clear();
  if (writes.empty()) return bytes;
  bytes.reserve(kReservedBytes);
  const auto inOrder = [](const Write& a, const Write& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  };
  if (!std::is_sorted(writes.begin(), writes.end(), inOrder)) {
    std::stable_sort(writes.begin(), writes.end(), inOrder);
  }
  const bool restores = !terminal.saveCursor.empty() && !terminal.restoreCursor.empty();
  if (restores) bytes += terminal.saveCursor;
  Position at{0, 0, kPanelAttribute};
  for (const Write& write : writes) {
    if (write.column < 1 || write.column > width || write.row < kPanelFirstRow ||
        write.row >= kPanelFirstRow + kPanelRows) {
      continue;
    }
    if (write.row != at.row || write.column != at.column) MoveTo(write, at);
    if (write.cell.attribute != at.style) {
      bytes += terminal.changeStyle(at.style, write.cell.attribute);
      at.style = write.cell.attribute;
    }
    AppendGlyph(bytes, write.cell.glyph);
    Shown(write.column, write.row) = write.cell;
    at.row = write.row;
    at.column = write.column + 1;
  }
  writes.clear();
  if (restores) {
    // The restore puts the attribute back too.
    bytes += terminal.restoreCursor;
  } else {
    if (at.style != kPanelAttribute) bytes += terminal.changeStyle(at.style, kPanelAttribute);
    bytes += terminal.cursorBack();
  }
  return bytes;
}

}  // namespace type7402
