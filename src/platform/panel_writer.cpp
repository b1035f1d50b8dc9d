/*
 * Turns queued cell writes into one string of terminal bytes. Take goes through them in screen
 * order: MoveTo brings the cursor to each cell, a style change follows where the attribute
 * differs, then the glyph is added. The cells sent are remembered in shown, so that a later move
 * can write known cells again instead of a longer cursor sequence. Clear sizes that memory, so it
 * has to come before Take.
 */
#include "platform/panel_writer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace type7402 {

void PanelWriter::Clear(int givenWidth) {
  width = std::max(givenWidth, 1);
  // Empty means that nobody knows what the terminal shows there, so CellsAgain refuses to write
  // over it.
  shown.assign(static_cast<std::size_t>(width) * kPanelRows, std::nullopt);
  writes.clear();
}

std::optional<PanelCell>& PanelWriter::Shown(int column, int row) {
  return shown[static_cast<std::size_t>((row - kPanelFirstRow) * width + column - 1)];
}

// Succeeds only when each cell of the gap is known, has the one attribute, and the bytes stay
// under the limit: with a limit of 4, three ASCII cells pass and four do not.
std::optional<std::string> PanelWriter::CellsAgain(int row, int fromColumn, int toColumn,
                                                   std::uint8_t attribute,
                                                   std::size_t limit) const {
  std::string again;
  for (int column = fromColumn; column < toColumn; ++column) {
    const std::optional<PanelCell>& cell =
        shown[static_cast<std::size_t>((row - kPanelFirstRow) * width + column - 1)];
    if (again.size() >= limit || !cell || cell->attribute != attribute) return std::nullopt;
    AppendUtf8(again, cell->glyph);
  }
  if (again.size() >= limit) return std::nullopt;
  return again;
}

void PanelWriter::MoveTo(const Write& write, Position& at, std::string& bytes) {
  if (write.row == at.row && write.column == at.column) return;
  const std::string* move = &terminal.moveTo(write.column, write.row);
  if (write.row == at.row && write.column > at.column) {
    const std::string& right = terminal.moveRight(write.column - at.column);
    if (!right.empty() && right.size() < move->size()) move = &right;
    std::optional<std::string> again =
        CellsAgain(write.row, at.column, write.column, at.style, move->size());
    if (!again && write.cell.attribute != at.style) {
      // The gap may be in the attribute the cell changes to anyway.
      again = CellsAgain(write.row, at.column, write.column, write.cell.attribute, move->size());
      if (again) {
        bytes += terminal.changeStyle(at.style, write.cell.attribute);
        at.style = write.cell.attribute;
      }
    }
    if (again) {
      bytes += *again;
      return;
    }
  }
  bytes += *move;
}

std::string PanelWriter::Take() {
  std::string bytes;
  if (writes.empty()) return bytes;
  bytes.reserve(kReservedBytes);
  const auto inOrder = [](const Write& a, const Write& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  };
  // The sort is stable so that, of two writes to one cell, the later one is sent last and stays.
  if (!std::is_sorted(writes.begin(), writes.end(), inOrder)) {
    std::stable_sort(writes.begin(), writes.end(), inOrder);
  }
  const bool restores = !terminal.saveCursor.empty() && !terminal.restoreCursor.empty();
  if (restores) bytes += terminal.saveCursor;
  // No accepted write has row 0, so the first one gets a full move.
  Position at{0, 0, kPanelAttribute};
  for (const Write& write : writes) {
    if (write.column < 1 || write.column > width || write.row < kPanelFirstRow ||
        write.row >= kPanelFirstRow + kPanelRows) {
      continue;
    }
    MoveTo(write, at, bytes);
    if (write.cell.attribute != at.style) {
      bytes += terminal.changeStyle(at.style, write.cell.attribute);
      at.style = write.cell.attribute;
    }
    AppendUtf8(bytes, write.cell.glyph);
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
