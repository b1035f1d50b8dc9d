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

// Below these counts writing the cells is never longer: a shift takes two
// moves and two sequences besides its one cell, an erase a move after it.
constexpr std::size_t kShiftFewestCells = 8;
constexpr int kEraseFewestCells = 10;
// Cells of a row further apart than this are moved to, never written again
// between: an update takes them as parts of their own.
constexpr int kPartGap = 4;

}  // namespace

void PanelWriter::Clear(int givenWidth) {
  width = std::max(givenWidth, 1);
  shown.assign(static_cast<std::size_t>(width) * kPanelRows, std::nullopt);
  writes.clear();
  cursorSaved = false;
}

bool PanelWriter::AppendCellsAgain(std::string& out, int row, int fromColumn, int toColumn,
                                   std::uint8_t attribute, std::size_t limit) {
  const std::size_t start = out.size();
  for (int column = fromColumn; column < toColumn; ++column) {
    const std::optional<PanelCell>& cell = Shown(column, row);
    if (out.size() - start >= limit || !cell || cell->attribute != attribute) {
      out.resize(start);
      return false;
    }
    AppendGlyph(out, cell->glyph);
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
  // Relative: up or down, then along the row from where the cursor is,
  // from the row's start, or to the column outright.
  relative.clear();
  if (row != at.row) {
    relative = StepOf(row > at.row ? Step::kDown : Step::kUp, std::abs(row - at.row));
    if (relative.empty()) return;
  }
  const std::size_t vertical = relative.size();
  bool found = at.column == column;
  const auto consider = [&](const std::string& prefix, const std::string& piece) {
    if (piece.empty() || (found && vertical + prefix.size() + piece.size() >= relative.size())) {
      return;
    }
    relative.resize(vertical);
    relative += prefix;
    relative += piece;
    found = true;
  };
  if (!found) {
    if (at.column != 0) {
      consider({}, StepOf(column > at.column ? Step::kRight : Step::kLeft,
                          std::abs(column - at.column)));
    }
    if (column == 1) {
      consider({}, terminal.carriageReturn);
    } else if (!terminal.carriageReturn.empty()) {
      consider(terminal.carriageReturn, StepOf(Step::kRight, column - 1));
    }
    consider({}, StepOf(Step::kColumn, column));
  }
  if (found && relative.size() < move.size()) move.swap(relative);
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
    const std::optional<PanelCell>& shownCell = Shown(column, line);
    if (written ? !IsBlank(row[next].cell) : !shownCell || !IsBlank(*shownCell)) break;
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

bool PanelWriter::AppendShift(std::span<const Write> row, Position& at, std::string& out) {
  const int line = row.front().row;
  const int first = row.front().column;
  const int last = row.back().column;
  if (last - first < 2 || StepOf(Step::kDeleteCells, 1).empty() ||
      StepOf(Step::kInsertCells, 1).empty()) {
    return false;
  }
  before.clear();
  for (int column = first; column <= last; ++column) {
    const std::optional<PanelCell>& cell = Shown(column, line);
    if (!cell) return false;
    before.push_back(*cell);
  }
  after = before;
  for (const Write& write : row) after[static_cast<std::size_t>(write.column - first)] = write.cell;
  bool left = true;
  bool right = true;
  for (std::size_t i = 0; i + 1 < after.size() && (left || right); ++i) {
    left = left && after[i] == before[i + 1];
    right = right && after[i + 1] == before[i];
  }
  if (!left && !right) return false;
  // Left: the first cell deleted, the row's rest (the cells right of the
  // span included) pulled one place left, then a cell inserted at the
  // span's end pushes that rest back; right, the other way round. Either
  // leaves one cell to write, and every cell outside the span as it was.
  const int deleteAt = left ? first : last;
  const int insertAt = left ? last : first;
  const PanelCell cell = left ? after.back() : after.front();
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
  // The shift is worked out first, from the cells as they were.
  Position shiftAt = at;
  shifted.clear();
  const bool shifts = row.size() >= kShiftFewestCells && AppendShift(row, shiftAt, shifted);
  const std::size_t start = bytes.size();
  AppendCells(row, at);
  if (shifts && shifted.size() < bytes.size() - start) {
    bytes.resize(start);
    bytes += shifted;
    at = shiftAt;
  }
}

const std::string& PanelWriter::Take() {
  bytes.clear();
  std::erase_if(writes, [this](const Write& write) {
    return write.column < 1 || write.column > width || write.row < kPanelFirstRow ||
           write.row >= kPanelFirstRow + kPanelRows;
  });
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
