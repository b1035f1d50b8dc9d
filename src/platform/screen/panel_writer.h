#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/panel_picture.h"

namespace type7402 {

// The bytes that bring the panel's rows on the terminal up to date: the
// cells put since the last update, in row order, each run of neighbours
// after a single move, and a gap of a few unchanged cells written again
// where that is shorter than a move. The terminal rests in the panel's own
// attribute (kPanelAttribute: the screen's output is followed by a change to
// it), so an update in that attribute needs no attribute change at all; an
// update leaves the cursor where the screen has it and the terminal in that
// attribute again (saved and restored around the update).
class PanelWriter {
 public:
  // How the terminal does what the writer needs.
  struct Terminal {
    // Both or neither: where the terminal cannot save the cursor, the update
    // ends with a move to `cursorBack`'s position.
    std::string saveCursor;
    std::string restoreCursor;
    // Each answer stays valid until the same function is called again.
    std::function<const std::string&(int column, int row)> moveTo;  // 1-based
    std::function<const std::string&(int count)> moveRight;         // empty where none
    // From one panel attribute to another.
    std::function<const std::string&(std::uint8_t from, std::uint8_t to)> changeStyle;
    std::function<std::string()> cursorBack;
  };

  explicit PanelWriter(Terminal givenTerminal) : terminal(std::move(givenTerminal)) {}

  // The terminal was cleared, `width` columns wide: what its panel rows show is
  // no longer known.
  void Clear(int width);
  void Put(int column, int row, PanelCell cell) { writes.push_back(Write{column, row, cell}); }
  bool Pending() const { return !writes.empty(); }
  // The bytes of the update; empty when nothing was put. They stay valid
  // until the next Take: the buffer is kept, so an update allocates nothing.
  const std::string& Take();

 private:
  struct Write {
    int column;
    int row;
    PanelCell cell;
  };

  // Where the terminal's cursor is during an update, and its attribute.
  struct Position {
    int row;
    int column;
    std::uint8_t style;
  };

  // The way to the write's cell from `at`: a move, or the cells between
  // written again.
  void MoveTo(const Write& write, Position& at);
  // Appends the cells from `fromColumn` up to `toColumn` of `row` as last
  // written, when all are in `attribute` and come to fewer than `limit`
  // bytes; otherwise appends nothing and returns false.
  bool AppendCellsAgain(int row, int fromColumn, int toColumn, std::uint8_t attribute,
                        std::size_t limit);
  std::optional<PanelCell>& Shown(int column, int row) {
    return shown[static_cast<std::size_t>((row - kPanelFirstRow) * width + column - 1)];
  }

  // Room for a usual update without growing the buffer.
  static constexpr std::size_t kReservedBytes = 128;

  Terminal terminal;
  std::vector<Write> writes;
  std::string bytes;  // the last update's
  int width = 0;
  // What the panel rows show, as this writer wrote it; nothing where unknown.
  std::vector<std::optional<PanelCell>> shown;
};

}  // namespace type7402
