#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/panel_writer.h"
#include "platform/screen/terminal_renderer.h"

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
  void PutGlyphs(int column, int row, std::span<const PanelCell> cells) override;
  void SetTitle(std::string_view utf8Text) override;
  void ShowNotice(std::string_view text) override;
  void PlaceCursor(int column, int row, bool visible) override;
  void Bell() override;
  void Flush() override;

 private:
  // The bytes that take the terminal from one panel attribute to another.
  struct StyleChange {
    std::uint16_t fromTo;  // from << 8 | to
    std::string bytes;
  };

  // The panel's cells go straight to the terminal through the writer, not
  // through curses: curses keeps the panel rows blank on both sides, so its
  // updates never touch them, and a clear wipes them for the renderer to
  // draw again. Every sequence comes from terminfo through curses once and
  // is kept, so an update calls no curses function.
  PanelWriter::Terminal PanelTerminal();
  // A panel cell through curses, on a terminal without UTF-8.
  void PutLookAlike(int column, int row, PanelCell cell);
  const std::string& MoveTo(int column, int row);
  const std::string& PanelStep(PanelWriter::Step step, int count);
  const std::string& ChangeStyle(std::uint8_t from, std::uint8_t to);
  // The terminal's colour number of a pair's foreground or background.
  int PairColour(bool foreground, int pair) const;
  // After curses' output, the change to the panel's own attribute, in which
  // the terminal rests; curses' record of the terminal then says so, and its
  // next frame starts from there.
  void AppendRestInPanelStyle(std::string& bytes);

  ColourMode colours = ColourMode::kMonochrome;
  bool utf8 = false;
  TitleSequences title;
  int cursorShown = -1;  // curses cursor visibility last set, -1 unknown
  std::string cursorAddress;
  bool ansiAddress = false;  // cursorAddress is the ANSI move, filled in here
  // Whether this frame has anything for curses to send besides panel cells.
  bool screenChanged = true;
  // Whether the terminal rests in the panel's attribute: only when the
  // panel is drawn (UTF-8); otherwise curses has it alone.
  bool panelDrawn = false;
  int cursorColumn = 0;
  int cursorRow = 0;
  PanelWriter panel;
  // How the terminal does each of the panel's steps.
  struct StepSequences {
    std::string pattern;              // terminfo's, with the count as its parameter
    std::string single;               // terminfo's own for a count of 1, where it has one
    char ansiFinal = 0;               // the pattern is "ESC [ count final": filled in here
    std::vector<std::string> filled;  // by count
  };
  // The panel's moves and steps, kept by position and count once made.
  int movesColumns = 0;
  std::vector<std::string> moves;
  std::array<StepSequences, static_cast<std::size_t>(PanelWriter::Step::kCount)> steps;
  std::vector<StyleChange> styleChanges;
  std::string frameBytes;  // kept from frame to frame: no allocation per frame
};

}  // namespace type7402
