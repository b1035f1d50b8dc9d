#include "platform/screen/panel_writer.h"

#include <algorithm>
#include <cstdlib>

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

bool IsBlank(PanelCell cell) { return cell == PanelCell{}; }

std::size_t Utf8Bytes(char32_t glyph) {
  if (glyph < 0x80) return 1;
  if (glyph < 0x800) return 2;
  return glyph < 0x10000 ? 3 : 4;
}

// Below these counts writing the cells is never longer: a shift takes two
// moves and two sequences besides its one cell, an erase a move after it.
constexpr std::size_t kShiftFewestCells = 10;
constexpr int kEraseFewestCells = 10;
// Cells of a row further apart than this are moved to, never written again
// between: an update takes them as parts of their own.
constexpr int kPartGap = 4;

}  // namespace

void PanelWriter::Clear(int givenWidth) {
  width = std::max(givenWidth, 1);
  shown.assign(static_cast<std::size_t>(width) * kPanelRows, kUnknown);
  writes.clear();
  cursorSaved = false;
  shifts = !StepOf(Step::kDeleteCells, 1).empty() && !StepOf(Step::kInsertCells, 1).empty();
}

void PanelWriter::Put(int column, int row, std::span<const PanelCell> cells) {
  if (row < kPanelFirstRow || row >= kPanelFirstRow + kPanelRows) return;
  for (const PanelCell cell : cells) {
    if (column >= 1 && column <= width) writes.push_back(Write{column, row, cell});
    ++column;
  }
}

bool PanelWriter::AppendCellsAgain(std::string& out, int row, int fromColumn, int toColumn,
                                   std::uint8_t attribute, std::size_t limit) {
  const std::size_t start = out.size();
  for (int column = fromColumn; column < toColumn; ++column) {
    const PanelCell& cell = Shown(column, row);
    if (out.size() - start >= limit || cell == kUnknown || cell.attribute != attribute) {
      out.resize(start);
      return false;
    }
    AppendGlyph(out, cell.glyph);
  }
  if (out.size() - start >= limit) {
    out.resize(start);
    return false;
  }
  return true;
}

void PanelWriter::ShortestMove(int column, int row, const Position& at) {
  move = terminal.moveTo(column, row);
  if (at.row == 0) return;
  if (row == at.row && at.column != 0 && column > at.column) {
    // Along the row to the right: no other relative move is shorter.
    const std::string& right = StepOf(Step::kRight, column - at.column);
    if (!right.empty() && right.size() < move.size()) move = right;
    return;
  }
  if (RelativeMove(column, row, at) && relative.size() < move.size()) move = relative;
}

bool PanelWriter::RelativeMove(int column, int row, const Position& at) {
  relative.clear();
  if (row != at.row) {
    relative = StepOf(row > at.row ? Step::kDown : Step::kUp, std::abs(row - at.row));
    if (relative.empty()) return false;
  }
  if (at.column == column) return true;
  const std::size_t vertical = relative.size();
  bool found = false;
  const auto consider = [&](std::string_view prefix, const std::string& piece) {
    if (piece.empty() || (found && vertical + prefix.size() + piece.size() >= relative.size())) {
      return;
    }
    relative.resize(vertical);
    relative += prefix;
    relative += piece;
    found = true;
  };
  if (at.column != 0) {
    consider({},
             StepOf(column > at.column ? Step::kRight : Step::kLeft, std::abs(column - at.column)));
  }
  if (column == 1) {
    consider({}, terminal.carriageReturn);
  } else if (!terminal.carriageReturn.empty()) {
    consider(terminal.carriageReturn, StepOf(Step::kRight, column - 1));
  }
  consider({}, StepOf(Step::kColumn, column));
  return found;
}

void PanelWriter::MoveTo(std::string& out, int column, int row, Position& at,
                         std::uint8_t attribute, bool mayWriteAgain) {
  ShortestMove(column, row, at);
  if (mayWriteAgain && row == at.row && at.column != 0 && column > at.column) {
    if (AppendCellsAgain(out, row, at.column, column, at.style, move.size())) {
      at.column = column;
      return;
    }
    if (attribute != at.style) {
      // The gap may be in the attribute the cell changes to anyway.
      const std::size_t start = out.size();
      out += terminal.changeStyle(at.style, attribute);
      if (AppendCellsAgain(out, row, at.column, column, attribute, move.size())) {
        at.style = attribute;
        at.column = column;
        return;
      }
      out.resize(start);
    }
  }
  out += move;
  at.row = row;
  at.column = column;
}

void PanelWriter::AppendCell(std::string& out, int column, int row, PanelCell cell, Position& at) {
  if (row != at.row || column != at.column) MoveTo(out, column, row, at, cell.attribute, true);
  if (cell.attribute != at.style) {
    out += terminal.changeStyle(at.style, cell.attribute);
    at.style = cell.attribute;
  }
  AppendGlyph(out, cell.glyph);
  Shown(column, row) = cell;
  at.column = column < width ? column + 1 : 0;
}

std::size_t PanelWriter::BlankRun(std::span<const Write> row, std::size_t first, int& runWidth) {
  const int line = row[first].row;
  std::size_t next = first + 1;
  int end = row[first].column + 1;
  for (int column = end; column <= width; ++column) {
    const bool written = next < row.size() && row[next].column == column;
    if (!IsBlank(written ? row[next].cell : Shown(column, line))) break;
    if (written) {
      ++next;
      end = column + 1;
    }
  }
  runWidth = end - row[first].column;
  return next;
}

void PanelWriter::AppendErase(int column, int row, int count, Position& at) {
  if (row != at.row || column != at.column) MoveTo(bytes, column, row, at, kPanelAttribute, true);
  // Erased cells take the current colours: the panel's own.
  if (at.style != kPanelAttribute) {
    bytes += terminal.changeStyle(at.style, kPanelAttribute);
    at.style = kPanelAttribute;
  }
  bytes += StepOf(Step::kEraseCells, count);
  for (int erased = column; erased < column + count; ++erased) Shown(erased, row) = PanelCell{};
}

void PanelWriter::AppendCells(std::span<const Write> row, Position& at) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    const Write& write = row[i];
    int count = 0;
    const std::size_t next = IsBlank(write.cell) ? BlankRun(row, i, count) : i + 1;
    if (count >= kEraseFewestCells && !StepOf(Step::kEraseCells, count).empty()) {
      AppendErase(write.column, write.row, count, at);
      i = next - 1;
      continue;
    }
    AppendCell(bytes, write.column, write.row, write.cell, at);
  }
}

bool PanelWriter::ShiftedBy(std::span<const Write> row, int by) {
  // The cells of the span after the update, taken from the writes where
  // they are written and from what is shown elsewhere, against the cells
  // shown `by` places further along; the first and the last are tried
  // first, as most rows that did not move fail there.
  const int line = row.front().row;
  if (static_cast<int>(row.size()) == row.back().column - row.front().column + 1) {
    // Every cell of the span written, in order: the writes against the
    // cells shown beside them (no write equals an unknown cell).
    const PanelCell* was = &Shown(row.front().column, line);
    const std::size_t from = by > 0 ? 0 : 1;
    for (std::size_t i = from; i < row.size() - 1 + from; ++i) {
      if (row[i].cell != was[static_cast<std::ptrdiff_t>(i) + by]) return false;
    }
    return true;
  }
  const int first = by > 0 ? row.front().column : row.front().column + 1;
  const int last = by > 0 ? row.back().column - 1 : row.back().column;
  const auto after = [&](std::size_t& next, int column) -> const PanelCell& {
    while (next + 1 < row.size() && row[next + 1].column <= column) ++next;
    return row[next].column == column ? row[next].cell : Shown(column, line);
  };
  std::size_t next = 0;
  std::size_t fromEnd = row.size();
  while (fromEnd > 0 && row[fromEnd - 1].column > last) --fromEnd;
  const PanelCell& lastAfter =
      fromEnd > 0 && row[fromEnd - 1].column == last ? row[fromEnd - 1].cell : Shown(last, line);
  if (after(next, first) != Shown(first + by, line) || lastAfter != Shown(last + by, line)) {
    return false;
  }
  for (int column = first; column <= last; ++column) {
    const PanelCell& was = Shown(column + by, line);
    if (was == kUnknown || after(next, column) != was) return false;
  }
  return true;
}

bool PanelWriter::AppendShift(std::span<const Write> row, Position& at, std::string& out) {
  const int line = row.front().row;
  const int first = row.front().column;
  const int last = row.back().column;
  if (!shifts || last - first < 2) return false;
  const bool left = ShiftedBy(row, 1);
  if (!left && !ShiftedBy(row, -1)) return false;
  // Left: the first cell deleted, the row's rest (the cells right of the
  // span included) pulled one place left, then a cell inserted at the
  // span's end pushes that rest back; right, the other way round. Either
  // leaves one cell to write, and every cell outside the span as it was.
  const int deleteAt = left ? first : last;
  const int insertAt = left ? last : first;
  const PanelCell cell = left ? row.back().cell : row.front().cell;
  MoveTo(out, deleteAt, line, at, at.style, false);
  out += StepOf(Step::kDeleteCells, 1);
  MoveTo(out, insertAt, line, at, at.style, false);
  out += StepOf(Step::kInsertCells, 1);
  if (cell.attribute != at.style) {
    out += terminal.changeStyle(at.style, cell.attribute);
    at.style = cell.attribute;
  }
  AppendGlyph(out, cell.glyph);
  at.column = insertAt < width ? insertAt + 1 : 0;
  return true;
}

void PanelWriter::WriteRow(std::span<const Write> row, Position& at) {
  if (row.size() >= kShiftFewestCells) {
    // The shift is worked out first, from the cells as they were, and
    // taken where it is shorter than the cells written one by one would
    // be: their glyphs' bytes after a move to the first.
    Position shiftAt = at;
    shifted.clear();
    if (AppendShift(row, shiftAt, shifted)) {
      std::size_t cellBytes = terminal.moveTo(row.front().column, row.front().row).size();
      for (const Write& write : row) cellBytes += Utf8Bytes(write.cell.glyph);
      if (shifted.size() < cellBytes) {
        bytes += shifted;
        at = shiftAt;
        for (const Write& write : row) Shown(write.column, write.row) = write.cell;
        return;
      }
    }
  }
  AppendCells(row, at);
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
  if (restores && !cursorSaved) bytes += terminal.saveCursor;
  Position at{0, 0, kPanelAttribute};
  // Row by row, and apart where cells far enough apart changed (the
  // telephone's display line and a lamp of the same row): each part may
  // have moved on its own.
  for (auto first = writes.begin(); first != writes.end();) {
    auto last = first + 1;
    while (last != writes.end() && last->row == first->row &&
           last->column - (last - 1)->column <= kPartGap) {
      ++last;
    }
    WriteRow(std::span<const Write>(first, last), at);
    first = last;
  }
  writes.clear();
  if (restores) {
    // The restore puts the attribute back too, and the saved cursor stays
    // saved for the next update.
    bytes += terminal.restoreCursor;
    cursorSaved = true;
  } else {
    if (at.style != kPanelAttribute) bytes += terminal.changeStyle(at.style, kPanelAttribute);
    bytes += terminal.cursorBack();
  }
  return bytes;
}

}  // namespace type7402
