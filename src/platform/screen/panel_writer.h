#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/panel_picture.h"

namespace type7402 {

// The bytes that bring the panel's rows on the terminal up to date: the
// cells put since the last update, in row order, each run of neighbours
// after the shortest move there (absolute, relative or the cells between
// written again), a run of blanks erased where the terminal erases in the
// current colours, and a row whose cells all moved one place (a scrolled
// line of the telephone's display) moved on the terminal by deleting and
// inserting a cell where that is shorter than writing them. The terminal
// rests in the panel's own attribute (kPanelAttribute: the screen's output
// is followed by a change to it), so an update in that attribute needs no
// attribute change at all; an update leaves the cursor where the screen
// has it and the terminal in that attribute again (saved and restored
// around the update; saved once for as long as nothing else moves it).
class PanelWriter {
 public:
  // What the terminal does besides the absolute move, for a count.
  enum class Step : std::uint8_t {
    kRight,
    kLeft,
    kDown,
    kUp,
    kColumn,       // to the count's column (1-based) of the cursor's row
    kDeleteCells,  // the row's cells from the cursor on move left by the count
    kInsertCells,  // they move right, blanks in their place
    kEraseCells,   // blanks from the cursor on, the cursor unmoved
    kCount,
  };

  // How the terminal does what the writer needs.
  struct Terminal {
    // Both or neither: where the terminal cannot save the cursor, the update
    // ends with a move to `cursorBack`'s position.
    std::string saveCursor;
    std::string restoreCursor;
    std::string carriageReturn;  // empty where none
    // Each answer stays valid until one of these functions is called again.
    std::function<const std::string&(int column, int row)> moveTo;  // 1-based
    // Empty where the terminal has none; kEraseCells only where erased
    // cells look as spaces written in the current attribute.
    std::function<const std::string&(Step step, int count)> step;
    // From one panel attribute to another.
    std::function<const std::string&(std::uint8_t from, std::uint8_t to)> changeStyle;
    std::function<std::string()> cursorBack;
  };

  explicit PanelWriter(Terminal givenTerminal) : terminal(std::move(givenTerminal)) {}

  // The terminal was cleared, `width` columns wide: what its panel rows show is
  // no longer known.
  void Clear(int width);
  // Output other than the writer's went to the terminal and may have moved its
  // cursor: the next update saves the cursor again.
  void CursorMoved() { cursorSaved = false; }
  // Cells outside the panel's rows and the terminal's width are left out.
  void Put(int column, int row, PanelCell cell) {
    if (column >= 1 && column <= width && row >= kPanelFirstRow &&
        row < kPanelFirstRow + kPanelRows) {
      writes.push_back(Write{column, row, cell});
    }
  }
  // Cells from (column, row) rightwards.
  void Put(int column, int row, std::span<const PanelCell> cells);
  bool Pending() const { return !writes.empty(); }
  // The bytes of the update; empty when nothing was put. They stay valid
  // until the next Take: the buffers are kept, so an update allocates nothing.
  const std::string& Take();

 private:
  struct Write {
    int column;
    int row;
    PanelCell cell;
  };

  // Where the terminal's cursor is during an update, and its attribute;
  // row 0 before the first move, column 0 past the last column (where
  // terminals differ on where the cursor stands).
  struct Position {
    int row;
    int column;
    std::uint8_t style;
  };

  // One row's writes, or a part of them, in column order: cell by cell, or
  // as a shift where that is shorter.
  void WriteRow(std::span<const Write> row, Position& at);
  // The row cell by cell (a long run of blanks erased), into `bytes`.
  void AppendCells(std::span<const Write> row, Position& at);
  // The run of blanks that begins with row[first]: blanks written, and
  // between them cells that show a blank already, up to the last blank
  // written. Returns the index of the write after it; `runWidth` is its width.
  std::size_t BlankRun(std::span<const Write> row, std::size_t first, int& runWidth);
  void AppendErase(int column, int row, int count, Position& at);
  // The same row as a move of its cells one place left or right and the
  // one new cell, into `out`; false when the row did not move so.
  bool AppendShift(std::span<const Write> row, Position& at, std::string& out);
  // Whether the row's span shows after the update what it showed `by` (1
  // or -1) places along before, every cell of it known.
  bool ShiftedBy(std::span<const Write> row, int by);
  // The way from `at` to (column, row), into `out`: the shortest move, or
  // where `mayWriteAgain`, the cells between written again; `attribute` is
  // the next cell's.
  void MoveTo(std::string& out, int column, int row, Position& at, std::uint8_t attribute,
              bool mayWriteAgain);
  // The shortest move from `at` to (column, row), into `move`.
  void ShortestMove(int column, int row, const Position& at);
  // Up or down, then along the row from where the cursor is, from the
  // row's start, or to the column outright: the shortest such move into
  // `relative`; false when the terminal has none.
  bool RelativeMove(int column, int row, const Position& at);
  // Appends the cells from `fromColumn` up to `toColumn` of `row` as shown,
  // when all are in `attribute` and come to fewer than `limit` bytes;
  // otherwise appends nothing and returns false.
  bool AppendCellsAgain(std::string& out, int row, int fromColumn, int toColumn,
                        std::uint8_t attribute, std::size_t limit);
  void AppendCell(std::string& out, int column, int row, PanelCell cell, Position& at);
  const std::string& StepOf(Step step, int count) { return terminal.step(step, count); }
  PanelCell& Shown(int column, int row) {
    return shown[static_cast<std::size_t>((row - kPanelFirstRow) * width + column - 1)];
  }
  // What `shown` holds for a cell whose look is not known: equal to no
  // cell that is written.
  static constexpr PanelCell kUnknown{U'\uFFFF', 0};

  // Room for a usual update without growing the buffer.
  static constexpr std::size_t kReservedBytes = 128;

  Terminal terminal;
  std::vector<Write> writes;
  std::string bytes;    // the last update's
  std::string shifted;  // a row's bytes as a shift
  // The move ShortestMove found: the terminal's own sequence, or `relative`.
  std::string_view move;
  std::string relative;
  int width = 0;
  // What the panel rows show, as this writer wrote it; kUnknown where unknown.
  std::vector<PanelCell> shown;
  // The terminal's saved cursor is the screen's, in the panel's attribute.
  bool cursorSaved = false;
  bool shifts = false;  // the terminal deletes and inserts cells
};

}  // namespace type7402
