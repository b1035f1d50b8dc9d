#pragma once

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

  // The panel's cells of this frame written straight to the terminal, the
  // cursor saved before and restored after; curses' record of the terminal
  // is brought up to date without output.
  void WritePanel();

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
  int cursorColumn = 0;
  int cursorRow = 0;
  std::vector<PanelWrite> panelWrites;
};

}  // namespace type7402
