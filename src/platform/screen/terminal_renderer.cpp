#include "platform/screen/terminal_renderer.h"

#include <algorithm>

namespace type7402 {
namespace {

constexpr std::array<int, 8> kTerminalOrder = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBright = 8;
constexpr int kLightGrey = 7;
constexpr int kBackgrounds = 8;
// The xterm 256-colour palette entries nearest the CGA colours (its 6 x 6 x 6
// cube and grey ramp), text-mode order: black, blue, green, cyan, red,
// magenta, brown, light grey, then the bright ones.
constexpr std::array<int, 16> kPaletteIndex = {16,  19, 34, 37, 124, 127, 130, 248,
                                               240, 63, 83, 87, 203, 207, 227, 231};

bool SixteenPairs(ColourMode mode) {
  return mode == ColourMode::kSixteenColours || mode == ColourMode::kPaletteColours;
}

// Text-mode colours the terminals' 8 and 16-colour palettes show light:
// green, cyan, brown (which they show as a yellow), light grey and the
// bright ones over them. At 8 colours a bright foreground is its base
// colour in bold, which many terminals do not brighten.
constexpr std::array<bool, 16> kLightColour = {false, false, true, true, false, false, true, true,
                                               false, false, true, true, false, false, true, true};
constexpr int kBlack = 0;
constexpr int kWhite = 15;

// The foreground shown on `background` at 8 or 16 colours: a light one on
// a light background is black, and one of the background's own hue (the
// same colour with 8, a barely lighter one with 16) is white, so that no
// pair the program draws (white on light grey, yellow on brown) vanishes
// into its background. Black keeps dark grey, which is drawn dimmed.
int ReadableForeground(int foreground, int background, ColourMode mode) {
  const int shown = mode == ColourMode::kEightColours ? foreground & 7 : foreground;
  if (kLightColour[static_cast<std::size_t>(shown)] &&
      kLightColour[static_cast<std::size_t>(background)]) {
    return kBlack;
  }
  if ((foreground & 7) == background && background != kBlack) return kWhite;
  return foreground;
}

// How many of the panel's rows a terminal of `rows` rows shows.
int PanelRowsFor(int rows) {
  if (rows >= kPanelFirstRow + kPanelRows - 1) return kPanelRows;
  if (rows >= kPanelFirstRow) return kPanelStatusRows;
  return 0;
}

}  // namespace

int TerminalColour(int textColour) {
  return kTerminalOrder[static_cast<std::size_t>(textColour & 7)] + (textColour & kBright);
}

int ModeColour(ColourMode mode, int textColour) {
  if (mode == ColourMode::kPaletteColours) {
    return kPaletteIndex[static_cast<std::size_t>(textColour & 15)];
  }
  return TerminalColour(textColour);
}

int PairCount(ColourMode mode) {
  switch (mode) {
    case ColourMode::kSixteenColours:
    case ColourMode::kPaletteColours:
      return 1 + 16 * kBackgrounds;
    case ColourMode::kEightColours:
      return 8 * kBackgrounds;
    case ColourMode::kMonochrome:
      break;
  }
  return 0;
}

int PairForeground(ColourMode mode, int pair) {
  return SixteenPairs(mode) ? (pair - 1) / kBackgrounds : pair / kBackgrounds;
}

int PairBackground(ColourMode mode, int pair) {
  return SixteenPairs(mode) ? (pair - 1) % kBackgrounds : pair % kBackgrounds;
}

CellStyle StyleFor(std::uint8_t attribute, ColourMode mode) {
  int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  switch (mode) {
    case ColourMode::kSixteenColours:
      foreground = ReadableForeground(foreground, background, mode);
      [[fallthrough]];
    case ColourMode::kPaletteColours:
      style.pair = static_cast<std::int16_t>(1 + foreground * kBackgrounds + background);
      break;
    case ColourMode::kEightColours:
      foreground = ReadableForeground(foreground, background, mode);
      style.pair = static_cast<std::int16_t>((foreground & 7) * kBackgrounds + background);
      style.bold = (foreground & kBright) != 0;
      if (style.pair == 0) {
        style.pair = kLightGrey * kBackgrounds;
        style.dim = style.bold;
        style.hidden = !style.bold;
        style.bold = false;
      }
      break;
    case ColourMode::kMonochrome:
      // As a monochrome adapter shows it: a light background is inverse
      // video, a bright foreground is bold.
      style.reverse = background != 0;
      style.bold = (foreground & kBright) != 0;
      break;
  }
  return style;
}

int TerminalRenderer::PanelRowsShown() const {
  const bool fits = canvas.Columns() >= kScreenColumns && canvas.Rows() >= kScreenRows;
  return fits ? PanelRowsFor(canvas.Rows()) : 0;
}

void TerminalRenderer::ComposePanel(PanelSource* source, std::optional<bool> sourceChanged) {
  if (source == nullptr) return;
  const int rows = PanelRowsShown();
  if (fullRedraw || rows != composedRows || canvas.Columns() != composedColumns) {
    next.Reset(canvas.Columns());
    source->Compose(next, rows, true);
    composedRows = rows;
    composedColumns = canvas.Columns();
    const bool displayRows = rows >= kPanelRows;
    if (displayShownHook && displayShown != displayRows) displayShownHook(displayRows);
    displayShown = displayRows;
  } else if (sourceChanged ? *sourceChanged : source->Changed(rows)) {
    source->Compose(next, rows, false);
  }
}

bool TerminalRenderer::AtRest(const VideoMemory& video, PanelSource* source,
                              std::optional<bool>& sourceChanged) const {
  if (fullRedraw || video.Generation() != shownGeneration || video.BellCount() != bellCount ||
      titleDueMs) {
    return false;
  }
  if (!noticeShown && (std::clamp(video.CursorColumn(), 1, kScreenColumns) != cursorColumn ||
                       std::clamp(video.CursorRow(), 1, kScreenRows) != cursorRow ||
                       video.CursorVisible() != cursorVisible)) {
    return false;
  }
  if (source == nullptr) return true;
  sourceChanged = source->Changed(composedRows);
  return !*sourceChanged;
}

bool TerminalRenderer::RingBells(const VideoMemory& video) {
  const std::uint32_t bells = video.BellCount();
  const std::uint32_t rung = std::min(bells - bellCount, kMaxBellsPerFrame);
  for (std::uint32_t i = 0; i < rung; ++i) canvas.Bell();
  bellCount = bells;
  return rung > 0;
}

std::string TerminalRenderer::TooSmallNotice() const {
  std::string notice(kTooSmallRequest);
  if (const std::string keys = noticeKeys ? noticeKeys() : std::string(); !keys.empty()) {
    notice += "\n" + keys;
  }
  return notice + "\n" + std::string(kTooSmallHint);
}

void TerminalRenderer::ShowTooSmall(bool changed) {
  // The keys' line changes with what the program waits for (a question
  // opened by one of those keys), and the notice with it.
  std::string notice = TooSmallNotice();
  if (!noticeShown || fullRedraw || notice != shownNotice) {
    canvas.Clear();
    canvas.ShowNotice(notice);
    shownNotice = std::move(notice);
    changed = true;
    noticeShown = true;
    fullRedraw = false;
  }
  if (changed) canvas.Flush();
}

bool TerminalRenderer::RenderCells(const VideoMemory& video) {
  bool cellsWritten = fullRedraw;
  const bool cellsMayDiffer = fullRedraw || video.Generation() != shownGeneration;
  shownGeneration = video.Generation();
  for (int index = 0; cellsMayDiffer && index < kShownCells; ++index) {
    const Cell cell = video.At(index);
    Cell& last = shown[static_cast<std::size_t>(index)];
    if (!fullRedraw && cell == last) continue;
    canvas.Put(index % kScreenColumns + 1, index / kScreenColumns + 1, cell);
    last = cell;
    cellsWritten = true;
  }
  return cellsWritten;
}

void TerminalRenderer::Render(const VideoMemory& video) {
  if (canvas.TakeFullRedraw()) fullRedraw = true;
  if (video.WholeRedraws() != wholeRedraws) {
    wholeRedraws = video.WholeRedraws();
    fullRedraw = true;
  }
  PanelSource* source = panelSource;
  // Asked once a frame: the answer costs the source a look at its state.
  std::optional<bool> sourceChanged;
  if (AtRest(video, source, sourceChanged)) return;
  ComposePanel(source, sourceChanged);
  bool changed = RingBells(video);

  if (canvas.Columns() < kScreenColumns || canvas.Rows() < kScreenRows) {
    ShowTooSmall(changed);
    if (source != nullptr) RenderTitle();
    WatchDeadline();
    return;
  }
  if (noticeShown) {
    noticeShown = false;
    fullRedraw = true;
  }

  if (fullRedraw) {
    canvas.Clear();
    titleShown.reset();
  }
  bool cellsWritten = RenderCells(video);

  if (source != nullptr && RenderPanel()) cellsWritten = true;

  const int column = std::clamp(video.CursorColumn(), 1, kScreenColumns);
  const int row = std::clamp(video.CursorRow(), 1, kScreenRows);
  // Writing cells moves the terminal's cursor, so it is placed again after.
  if (cellsWritten || column != cursorColumn || row != cursorRow ||
      video.CursorVisible() != cursorVisible) {
    canvas.PlaceCursor(column, row, video.CursorVisible());
    cursorColumn = column;
    cursorRow = row;
    cursorVisible = video.CursorVisible();
    changed = true;
  }
  fullRedraw = false;
  if (changed) canvas.Flush();
  if (source != nullptr) RenderTitle();
  WatchDeadline();
}

bool TerminalRenderer::RenderPanel() {
  const int rows = composedRows;
  if (rows <= 0 || !next.AnyMarked()) return false;
  bool written = false;
  next.TakeMarkedRuns(
      [this, rows, &written](int column, int row, std::span<const PanelCell> cells) {
        if (row >= kPanelFirstRow + rows) return;
        canvas.PutGlyphs(column, row, cells);
        written = true;
      });
  return written;
}

void TerminalRenderer::RenderTitle() {
  titleDueMs.reset();
  if (titleShown == next.title) return;
  const std::uint64_t now = Now();
  if (titleShown && nowMs && now - titleAtMs < kTitleIntervalMs) {
    titleDueMs = titleAtMs + kTitleIntervalMs;
    return;
  }
  canvas.SetTitle(next.title);
  titleShown = next.title;
  titleAtMs = now;
}

void TerminalRenderer::WatchDeadline() {
  if (titleDueMs && !deadlineWatch && waits != nullptr) deadlineWatch.emplace(*waits, this);
  if (!titleDueMs) deadlineWatch.reset();
}

WaitInterest TerminalRenderer::Interest() const {
  WaitInterest interest;
  if (!titleDueMs) return interest;
  const std::uint64_t now = Now();
  interest.deadlineMs = static_cast<std::uint32_t>(*titleDueMs > now ? *titleDueMs - now : 0);
  return interest;
}

}  // namespace type7402
