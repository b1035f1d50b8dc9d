#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/panel_picture.h"
#include "platform/video_memory.h"
#include "platform/wait_source.h"

namespace type7402 {

// How many colours the terminal can show, chosen once at start-up.
enum class ColourMode : std::uint8_t {
  kMonochrome,      // no colours: the program's monochrome attributes
  kEightColours,    // 8 x 8 pairs; bright foregrounds are shown bold
  kSixteenColours,  // 16 x 8 pairs
  // 16 x 8 pairs in fixed palette colours nearest the text-mode ones; the
  // terminal's palette is never redefined.
  kPaletteColours,
};

// The terminal attributes for one video attribute byte.
struct CellStyle {
  std::int16_t pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool dim = false;
  bool hidden = false;  // the character is shown as a blank

  friend bool operator==(CellStyle, CellStyle) = default;
};

// The terminal's colour number (ANSI order: red is 1, blue 4, bright +8) of
// a text-mode colour number (blue is 1, red 4, bright +8).
int TerminalColour(int textColour);
// The colour number a pair uses for a text-mode colour: the fixed 256-colour
// palette index for kPaletteColours, TerminalColour otherwise.
int ModeColour(ColourMode mode, int textColour);
// Colour pairs: with 16 (or 256) colours pair 1 + 8 x foreground + background for
// each of the 128 combinations; with 8 colours pair 8 x (foreground mod 8) +
// background. Pair 0 is always the terminal's default pair, which no cell
// uses: with 8 colours black on black is light grey on black with the
// character hidden, dark grey on black that grey dimmed.
int PairCount(ColourMode mode);
int PairForeground(ColourMode mode, int pair);  // text-mode colour numbers
int PairBackground(ColourMode mode, int pair);
CellStyle StyleFor(std::uint8_t attribute, ColourMode mode);

// What the renderer draws on: the terminal screen, one cell at a time, with
// the cursor placed last and the frame sent by Flush. Positions are 1-based.
class TerminalCanvas {
 public:
  virtual ~TerminalCanvas() = default;

  // Called first in each frame: takes a pending size change and returns true
  // when what the terminal shows was lost (resized, or given back and taken
  // again), so everything must be drawn again.
  virtual bool TakeFullRedraw() = 0;
  virtual int Columns() const = 0;
  virtual int Rows() const = 0;
  virtual void Clear() = 0;
  virtual void Put(int column, int row, Cell cell) = 0;
  // Cells below the screen, from (column, row) rightwards: any Unicode
  // characters.
  virtual void PutGlyphs(int column, int row, std::span<const PanelCell> cells) = 0;
  // The terminal's title, where the terminal has one; sent at once.
  virtual void SetTitle(std::string_view /*utf8*/) {}
  // A short message on a terminal too small for the screen, written within
  // whatever size the terminal has; "\n" starts a new line.
  virtual void ShowNotice(std::string_view text) = 0;
  virtual void PlaceCursor(int column, int row, bool visible) = 0;
  virtual void Bell() = 0;
  virtual void Flush() = 0;
};

// Shows the first 2000 cells of the video memory on a canvas: only the cells
// that changed since the last frame, then the cursor; bells for each one rung
// since. Nothing is sent when nothing changed, and the cells are not even
// compared while the video memory's generation is the last frame's. A terminal smaller than
// 80 x 25 gets a notice instead, and the whole screen once it is large
// enough again.
//
// Below the screen, on a terminal that has the rows, it shows the current
// panel source's picture: only the cells the source changed, drawn by the
// frame that follows the change (the telephone's bytes that one wake takes
// go in one update), and the title at most once every kTitleIntervalMs. With
// no title waiting the renderer never wakes the program: it is among the idle
// wait's sources only while the title waits, so that a wait at rest does not
// ask it. A frame in which neither the video memory nor the panel source has
// moved costs a few comparisons and sends nothing.
class TerminalRenderer final : public WaitSource {
 public:
  static constexpr std::uint64_t kTitleIntervalMs = 500;
  // The request, then the line SetNoticeKeys gives (the keys that still
  // act), then what the rows under the screen are for.
  static constexpr std::string_view kTooSmallRequest =
      "Please make this window at least 80 x 25 characters.";
  static constexpr std::string_view kTooSmallHint = "30 rows show the telephone's display";
  // More bells than this in one frame are rung as this many.
  static constexpr std::uint32_t kMaxBellsPerFrame = 3;

  // The title is not paced.
  explicit TerminalRenderer(TerminalCanvas& givenCanvas) : canvas(givenCanvas) {}
  // `nowMs` reads a steady clock that paces the title; a title held back
  // is a deadline of the wait with `waits`.
  TerminalRenderer(TerminalCanvas& givenCanvas, WaitSources& givenWaits,
                   std::function<std::uint64_t()> givenNowMs)
      : canvas(givenCanvas), nowMs(std::move(givenNowMs)), waits(&givenWaits) {}

  void Render(const VideoMemory& video);
  // The notice's line between the request and the hint, asked at each frame
  // the notice is drawn in: which keys act while it hides the screen. An
  // empty line, or none set, leaves it out.
  void SetNoticeKeys(std::function<std::string()> line) { noticeKeys = std::move(line); }
  // What the rows below the screen show; null (the default) leaves them
  // alone. The source must outlive its time here.
  void SetPanelSource(PanelSource* source) { panelSource = source; }
  // The notice as it stands now.
  std::string TooSmallNotice() const;
  // The next frame draws everything.
  void Invalidate() { fullRedraw = true; }
  // Called with true once the telephone's display rows are shown, with false
  // once they are not, so that whoever feeds the display knows whether its
  // changes are looked at as they come.
  void SetDisplayShownHook(std::function<void(bool)> hook) { displayShownHook = std::move(hook); }

  // No descriptor: only the deadline of a title that waits for its turn. Registered with the idle
  // wait by the renderer itself, while there is one.
  WaitInterest Interest() const override;
  void OnReady(bool, bool) override {}

 private:
  static constexpr int kShownCells = kScreenColumns * kScreenRows;

  std::uint64_t Now() const { return nowMs ? nowMs() : 0; }
  // How many of the panel's rows the terminal shows now.
  int PanelRowsShown() const;
  // Nothing to draw, no title waiting for its turn; `sourceChanged` gets the
  // source's answer where it was asked.
  bool AtRest(const VideoMemory& video, PanelSource* source,
              std::optional<bool>& sourceChanged) const;
  // Returns true when cells were written.
  bool RenderPanel();
  // The steps of a frame: the panel's picture brought up to date, the bells
  // (true when one rang), the notice of a terminal too small for the
  // screen, and the screen's cells (true when any was written).
  void ComposePanel(PanelSource* source, std::optional<bool> sourceChanged);
  bool RingBells(const VideoMemory& video);
  void ShowTooSmall(bool changed);
  bool RenderCells(const VideoMemory& video);
  void RenderTitle();
  // Registers the renderer with the idle wait while the title waits for its
  // turn, and takes it off when it does not.
  void WatchDeadline();

  TerminalCanvas& canvas;
  std::array<Cell, kShownCells> shown{};
  bool fullRedraw = true;
  std::uint32_t wholeRedraws = 0;  // the video memory's count last drawn
  std::uint64_t shownGeneration = 0;
  bool noticeShown = false;
  std::string shownNotice;
  std::function<std::string()> noticeKeys;
  PanelSource* panelSource = nullptr;
  int cursorColumn = 0;
  int cursorRow = 0;
  bool cursorVisible = false;
  std::uint32_t bellCount = 0;

  std::function<std::uint64_t()> nowMs;
  WaitSources* waits = nullptr;  // null while the title is not paced
  PanelPicture next;
  // The rows and columns the picture was last composed whole for; -1 none.
  int composedRows = -1;
  int composedColumns = -1;
  std::function<void(bool)> displayShownHook;
  std::optional<bool> displayShown;  // as the hook was last told
  std::optional<std::string> titleShown;
  std::uint64_t titleAtMs = 0;
  std::optional<std::uint64_t> titleDueMs;
  std::optional<WaitRegistration> deadlineWatch;
};

}  // namespace type7402
