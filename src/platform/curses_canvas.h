#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal_renderer.h"

namespace type7402 {

// The terminal screen through curses: code page 437 cells as Unicode
// glyphs (or, without UTF-8, as the terminal's line set and ASCII
// look-alikes) in the colour pairs of the chosen mode, changes sent by
// curses' minimal update. The screen must have been set up by
// TerminalSession, which also reports size changes and resumes.
class CursesCanvas final : public TerminalCanvas {
 public:
  // How the terminal's title is set: what goes before and after the text;
  // both empty where the terminal has no title.
  struct TitleSequences {
    std::string start;
    std::string end;
  };

  CursesCanvas(ColourMode givenColours, bool givenUtf8, TitleSequences givenTitle = {});

  bool TakeFullRedraw() override;
  int Columns() const override;
  int Rows() const override;
  void Clear() override;
  void Put(int column, int row, Cell cell) override;
  void PutGlyph(int column, int row, PanelCell cell) override;
  void SetTitle(std::string_view utf8Text) override;
  void ShowNotice(std::string_view text) override;
  void PlaceCursor(int column, int row, bool visible) override;
  void Bell() override;
  void Flush() override;

 private:
  struct PanelWrite {
    int column;
    int row;
    PanelCell cell;
  };
  // The bytes that take the terminal from one panel attribute to another.
  struct StyleChange {
    std::uint16_t fromTo;  // from << 8 | to
    std::string bytes;
  };

  // The panel's cells of this frame written straight to the terminal, the
  // cursor put back after. The panel rows are not curses': curses keeps them
  // blank on both sides, so its updates never touch them, and a clear wipes
  // them for the renderer to draw again. Every sequence comes from terminfo
  // through curses once and is kept, so an update calls no curses function.
  void WritePanel();
  // The sequences, made on first use.
  const std::string& MoveTo(int column, int row);
  const std::string& MoveRight(int count);
  const std::string& ChangeStyle(std::uint8_t from, std::uint8_t to);
  // The cells from `fromColumn` up to `toColumn` of `row` as last written,
  // when all are in `attribute` and come to fewer than `limit` bytes.
  std::optional<std::string> CellsAgain(int row, int fromColumn, int toColumn,
                                        std::uint8_t attribute, std::size_t limit) const;
  PanelCell& Shown(int column, int row);

  ColourMode colours = ColourMode::kMonochrome;
  bool utf8 = false;
  TitleSequences title;
  int cursorShown = -1;  // curses cursor visibility last set, -1 unknown
  // The terminal's save and restore cursor sequences; empty where it has none.
  std::string saveCursor;
  std::string restoreCursor;
  std::string cursorAddress;
  std::string cursorRight;
  // Whether this frame has anything for curses to send besides panel cells.
  bool screenChanged = true;
  // Curses has sent a frame since the last panel update, and may have left
  // the terminal in attributes other than plain ones.
  bool cursesStyled = true;
  int cursorColumn = 0;
  int cursorRow = 0;
  std::vector<PanelWrite> panelWrites;
  // What the terminal shows in the panel rows, as this canvas wrote it.
  std::array<PanelRow, kPanelRows> panelShown{};
  std::array<std::string, kPanelRows * kScreenColumns> moves;
  std::array<std::string, kScreenColumns + 1> rightMoves;
  std::vector<StyleChange> styleChanges;
};

}  // namespace type7402
