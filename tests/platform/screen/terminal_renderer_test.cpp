#include "platform/screen/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace type7402 {
namespace {

// Records what the renderer sends, frame by frame.
class RecordingCanvas : public TerminalCanvas {
 public:
  bool TakeFullRedraw() override { return std::exchange(lost, false); }
  int Columns() const override { return columns; }
  int Rows() const override { return rows; }
  void Clear() override { log.push_back("clear"); }
  void Put(int column, int row, Cell cell) override {
    ++puts;
    log.push_back("put " + std::to_string(column) + "," + std::to_string(row) + " " +
                  static_cast<char>(cell.character) + " " + std::to_string(cell.attribute));
  }
  void PutGlyphs(int column, int row, std::span<const PanelCell> cells) override {
    for (const PanelCell cell : cells) {
      ++glyphs;
      panel[{column, row}] = cell;
      log.push_back("glyph " + std::to_string(column) + "," + std::to_string(row) + " " +
                    static_cast<char>(cell.glyph) + " " + std::to_string(cell.attribute));
      ++column;
    }
  }
  void SetTitle(std::string_view text) override { log.push_back("title " + std::string(text)); }
  void ShowNotice(std::string_view text) override { log.push_back("notice " + std::string(text)); }
  void PlaceCursor(int column, int row, bool visible) override {
    log.push_back("cursor " + std::to_string(column) + "," + std::to_string(row) +
                  (visible ? " shown" : " hidden"));
  }
  void Bell() override { log.push_back("bell"); }
  void Flush() override { log.push_back("flush"); }

  // The log of one frame, cell writes counted rather than listed when many.
  std::vector<std::string> Frame(const VideoMemory& video, TerminalRenderer& renderer) {
    log.clear();
    puts = 0;
    glyphs = 0;
    renderer.Render(video);
    std::vector<std::string> summary;
    std::size_t counts = log.size() > 0 && log[0] == "clear" ? 1 : 0;
    for (const auto& [count, prefix, name] :
         {std::tuple{puts, "put ", " puts"}, std::tuple{glyphs, "glyph ", " glyphs"}}) {
      if (count <= 10) continue;
      std::vector<std::string> kept;
      for (const std::string& line : log) {
        if (line.rfind(prefix, 0) != 0) kept.push_back(line);
      }
      kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(counts), std::to_string(count) + name);
      ++counts;
      log = kept;
    }
    return log;
  }

  int columns = 80;
  int rows = 25;
  bool lost = false;
  int puts = 0;
  int glyphs = 0;
  std::vector<std::string> log;
  // The panel's cells as last written.
  std::map<std::pair<int, int>, PanelCell> panel;
  PanelCell PanelAt(int column, int row) { return panel[{column, row}]; }
};

using Log = std::vector<std::string>;

TEST(TerminalRendererTest, SendsOnlyWhatChanged) {
  RecordingCanvas canvas;
  TerminalRenderer renderer(canvas);
  VideoMemory video;
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"clear", "2000 puts", "cursor 1,1 shown", "flush"}));
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});

  video.GotoXY(10, 2);
  video.SetTextAttr(0x1E);
  video.Write("ab");
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"put 10,2 a 30", "put 11,2 b 30", "cursor 12,2 shown", "flush"}));

  video.Write("\a\a");
  video.SetCursorVisible(false);
  EXPECT_EQ(canvas.Frame(video, renderer), (Log{"bell", "bell", "cursor 12,2 hidden", "flush"}));

  // The same character again, or a change undone before the frame: nothing.
  video.GotoXY(10, 2);
  video.Write("a");
  video.CellAt(1, 1) = Cell{'x', 7};
  video.CellAt(1, 1) = Cell{' ', 7};
  video.GotoXY(12, 2);
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});

  // Cells past the 2000 shown are not the screen.
  video.At(2040) = Cell{'z', 0x4F};
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});

  for (int i = 0; i < 10; ++i) video.Write("\a");
  EXPECT_EQ(canvas.Frame(video, renderer), (Log{"bell", "bell", "bell", "flush"}));
}

TEST(TerminalRendererTest, UnchangedVideoMemoryIsNotEvenCompared) {
  RecordingCanvas canvas;
  TerminalRenderer renderer(canvas);
  VideoMemory video;
  canvas.Frame(video, renderer);
  // Reading cells and moving the cursor leave the cells' generation alone.
  const std::uint64_t generation = video.Generation();
  const VideoMemory& reader = video;
  EXPECT_EQ(reader.CellAt(5, 5).character, ' ');
  video.GotoXY(3, 3);
  EXPECT_EQ(video.Generation(), generation);
  EXPECT_EQ(canvas.Frame(video, renderer), (Log{"cursor 3,3 shown", "flush"}));
  // Every write does change it.
  video.Write("q");
  EXPECT_NE(video.Generation(), generation);
  EXPECT_EQ(canvas.Frame(video, renderer), (Log{"put 3,3 q 7", "cursor 4,3 shown", "flush"}));
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});
}

TEST(TerminalRendererTest, TooSmallThenLargeEnough) {
  RecordingCanvas canvas;
  TerminalRenderer renderer(canvas);
  VideoMemory video;
  canvas.Frame(video, renderer);

  canvas.columns = 79;
  canvas.lost = true;
  const Log notice{"clear",
                   "notice Please make this window at least 80 x 25 characters.\n"
                   "30 rows show the telephone's display",
                   "flush"};
  EXPECT_EQ(canvas.Frame(video, renderer), notice);
  video.Write("changes meanwhile\a");
  EXPECT_EQ(canvas.Frame(video, renderer), (Log{"bell", "flush"}));
  canvas.lost = true;  // resized again, still too small
  canvas.rows = 24;
  EXPECT_EQ(canvas.Frame(video, renderer), notice);

  canvas.columns = 100;
  canvas.rows = 30;
  canvas.lost = true;
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"clear", "2000 puts", "cursor 18,1 shown", "flush"}));
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});

  // Given back and taken again (suspend and resume): all of it again.
  canvas.lost = true;
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"clear", "2000 puts", "cursor 18,1 shown", "flush"}));
  renderer.Invalidate();
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"clear", "2000 puts", "cursor 18,1 shown", "flush"}));
}

// The notice's keys line comes between the request and the hint, and a
// change of it (a question opened unseen) draws the notice again.
TEST(TerminalRendererTest, TheNoticeNamesTheKeysThatStillAct) {
  RecordingCanvas canvas;
  TerminalRenderer renderer(canvas);
  std::string keys = "Alt-X quits";
  renderer.SetNoticeKeys([&keys] { return keys; });
  VideoMemory video;
  canvas.columns = 40;
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"clear",
                 "notice Please make this window at least 80 x 25 characters.\n"
                 "Alt-X quits\n30 rows show the telephone's display",
                 "flush"}));
  video.Write("box");
  EXPECT_EQ(canvas.Frame(video, renderer), Log{}) << "the same notice is not drawn again";
  keys = "Quit anyway (Y/N) ?";
  video.Write("question");
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"clear",
                 "notice Please make this window at least 80 x 25 characters.\n"
                 "Quit anyway (Y/N) ?\n30 rows show the telephone's display",
                 "flush"}));
  keys.clear();
  video.Write("closed");
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"clear",
                 "notice Please make this window at least 80 x 25 characters.\n"
                 "30 rows show the telephone's display",
                 "flush"}));
}

TEST(TerminalRendererTest, ColoursByMode) {
  struct Case {
    std::uint8_t attribute;
    ColourMode mode;
    CellStyle style;
  };
  using enum ColourMode;
  const Case cases[] = {
      // light grey on blue, the backdrop
      {0x17, kSixteenColours, {1 + 7 * 8 + 1, false, false, false}},
      {0x17, kEightColours, {7 * 8 + 1, false, false, false}},
      {0x17, kMonochrome, {0, false, false, true}},
      // yellow on red, blinking
      {0xCE, kSixteenColours, {1 + 14 * 8 + 4, false, true, false}},
      {0xCE, kEightColours, {6 * 8 + 4, true, true, false}},
      // white on black, black on light grey
      {0x0F, kMonochrome, {0, true, false, false}},
      {0x70, kMonochrome, {0, false, false, true}},
      {0x07, kMonochrome, {0, false, false, false}},
      // never the default pair: black on black hidden in grey, dark grey dim
      {0x00, kEightColours, {7 * 8, false, false, false, false, true}},
      {0x08, kEightColours, {7 * 8, false, false, false, true, false}},
      {0x88, kEightColours, {7 * 8, false, true, false, true, false}},
      // white on light grey: black at 8 and 16 colours, as asked at 256
      {0x7F, kPaletteColours, {128, false, false, false}},
      {0x7F, kSixteenColours, {1 + 0 * 8 + 7, false, false, false}},
      {0x7F, kEightColours, {0 * 8 + 7, false, false, false}},
      // bright blue on blue: white
      {0x19, kSixteenColours, {1 + 15 * 8 + 1, false, false, false}},
      {0x19, kEightColours, {7 * 8 + 1, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int{c.attribute} << " mode " << static_cast<int>(c.mode));
    EXPECT_EQ(StyleFor(c.attribute, c.mode), c.style);
  }

  // Text-mode colours in the terminal's order.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(TerminalColour(colour), expected[colour]);
  // With 256 colours the fixed palette entries nearest CGA's: the forms'
  // brown is 130, not the terminal's bright yellow; 16-colour terminals keep
  // their own palette.
  const int palette[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(ModeColour(kPaletteColours, colour), palette[colour]);
    EXPECT_EQ(ModeColour(kSixteenColours, colour), expected[colour]);
  }

  // Every pair a style can name exists and has the colours of its attribute;
  // with 8 or 16 colours the foreground may be a stand-in, black or white,
  // and is never the background's own colour. With 256 colours every
  // attribute keeps its colours.
  for (const ColourMode mode : {kSixteenColours, kPaletteColours, kEightColours}) {
    for (int attribute = 0; attribute < 128; ++attribute) {
      SCOPED_TRACE(attribute);
      const CellStyle style = StyleFor(static_cast<std::uint8_t>(attribute), mode);
      const int pair = style.pair;
      ASSERT_LT(pair, PairCount(mode));
      ASSERT_GT(pair, 0);
      if (style.hidden || style.dim) continue;
      const int foreground = mode == kEightColours ? attribute & 7 : attribute & 15;
      const int shown = PairForeground(mode, pair);
      EXPECT_EQ(PairBackground(mode, pair), attribute >> 4);
      if (mode == kPaletteColours) {
        EXPECT_EQ(shown, foreground);
        continue;
      }
      const int white = mode == kEightColours ? 7 : 15;
      EXPECT_TRUE(shown == foreground || shown == 0 || shown == white) << shown;
      if (attribute >> 4 != 0) {
        EXPECT_NE(shown, attribute >> 4);
      }
    }
  }
}

// xterm's own sixteen colours (its default resources), terminal order.
struct Rgb {
  double r, g, b;
};
constexpr Rgb kXtermColours[16] = {{0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                                   {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
                                   {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                   {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

double Luminance(const Rgb& colour) {
  const auto linear = [](double channel) {
    const double c = channel / 255;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

// The contrast ratio of two colours, 1 (the same) to 21 (black and white).
double Contrast(const Rgb& first, const Rgb& second) {
  const double a = Luminance(first);
  const double b = Luminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Every attribute the program draws, shown in a stock xterm with 8 or 16
// colours, keeps its text readable on its background. With 8 colours a
// bright foreground is counted as its base colour in bold, which xterm
// draws no brighter by default.
TEST(TerminalRendererTest, EveryAttributeTheProgramDrawsIsReadable) {
  struct Drawn {
    const char* what;
    std::uint8_t attribute;
  };
  const Drawn drawn[] = {
      {"backdrop", 0x17},
      {"menu bar", 0x70},
      {"menu bar hot letter", 0x74},
      {"highlighted title or item", 0x07},
      {"pull-down item", 0x30},
      {"pull-down hot letter", 0x34},
      {"pull-down frame, file-name box", 0x3F},
      {"file-name box title", 0x3E},
      {"WORKING box text and frame", 0x7F},
      {"WORKING box title", 0x7E},
      {"WARNING, ATTENTION, ERROR box", 0x4F},
      {"their title", 0x4E},
      {"ERROR box text, blinking", 0xCF},
      {"About box, field highlight", 0x1F},
      {"About box title", 0x1E},
      {"port box", 0x2F},
      {"port box title", 0x2E},
      {"form text and frame", 0x6F},
      {"form title", 0x6E},
      {"status line", 0x70},
  };
  for (const ColourMode mode : {ColourMode::kEightColours, ColourMode::kSixteenColours}) {
    for (const Drawn& d : drawn) {
      SCOPED_TRACE(testing::Message() << d.what << " at " << PairCount(mode) << " pairs");
      const CellStyle style = StyleFor(d.attribute, mode);
      ASSERT_FALSE(style.hidden);
      const int foreground = TerminalColour(PairForeground(mode, style.pair));
      const int background = TerminalColour(PairBackground(mode, style.pair));
      EXPECT_GE(Contrast(kXtermColours[foreground], kXtermColours[background]), 2.5)
          << "colours " << foreground << " on " << background;
    }
  }
}

// A panel source whose cells the test sets; it composes only what was set
// since, or everything when asked for the whole picture.
class FixedPanel : public PanelSource {
 public:
  bool Changed(int /*rows*/) override { return !pending.empty() || titleMoved; }
  void Compose(PanelPicture& out, int rows, bool whole) override {
    ++composes;
    for (const auto& [place, cell] : whole ? cells : pending) {
      if (place.second < kPanelFirstRow + rows) out.Set(place.first, place.second, cell);
    }
    pending.clear();
    out.title = title;
    titleMoved = false;
  }
  void Write(int row, int column, std::string_view text, std::uint8_t attribute = 7) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::pair<int, int> place{column + static_cast<int>(i), row};
      cells[place] = pending[place] = PanelCell{static_cast<char32_t>(text[i]), attribute};
    }
  }
  void Title(std::string text) {
    title = std::move(text);
    titleMoved = true;
  }
  std::map<std::pair<int, int>, PanelCell> cells;
  std::map<std::pair<int, int>, PanelCell> pending;
  std::string title;
  bool titleMoved = false;
  int composes = 0;
};

// The renderer's deadline, and that the idle wait watches it exactly while
// there is one: a deadline the wait does not know of would leave a waiting
// update undrawn until something else wakes the program.
void ExpectDeadline(const WaitSources& waits, const TerminalRenderer& renderer,
                    std::optional<std::uint32_t> deadlineMs) {
  EXPECT_EQ(renderer.Interest().deadlineMs, deadlineMs);
  const std::span<WaitSource* const> sources = waits.Sources();
  const bool watched = std::find(sources.begin(), sources.end(), &renderer) != sources.end();
  EXPECT_EQ(watched, deadlineMs.has_value());
}

TEST(TerminalRendererTest, PanelChangesAreDrawnAtOnceAndPutTheCursorBack) {
  RecordingCanvas canvas;
  canvas.rows = 30;
  std::uint64_t now = 1000;
  WaitSources waits;
  TerminalRenderer renderer(canvas, waits, [&now] { return now; });
  std::vector<bool> shownTold;
  renderer.SetDisplayShownHook([&shownTold](bool shown) { shownTold.push_back(shown); });
  VideoMemory video;
  video.GotoXY(5, 3);
  FixedPanel panel;
  renderer.SetPanelSource(&panel);
  panel.Write(26, 1, "COM1", 0x70);
  panel.Write(28, 2, "AB", 0x87);
  panel.Title("type7402 COM1");
  // A full frame writes every cell of the panel, blanks in the panel's own
  // colours included: the terminal's default colours show nowhere.
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"clear", "2000 puts", "400 glyphs", "cursor 5,3 shown", "flush",
                 "title type7402 COM1"}));
  EXPECT_EQ(canvas.panel.size(), 400u);
  EXPECT_EQ(canvas.PanelAt(1, 26), (PanelCell{U'C', 0x70}));
  EXPECT_EQ(canvas.PanelAt(3, 28), (PanelCell{U'B', 0x87}));
  EXPECT_EQ(canvas.PanelAt(80, 30), (PanelCell{U' ', 0x07}));
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});
  ExpectDeadline(waits, renderer, std::nullopt);
  // While the source has nothing new it is not asked to compose.
  const int composes = panel.composes;
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});
  EXPECT_EQ(panel.composes, composes);
  // A cell set to what it shows already is not written again.
  panel.Write(28, 2, "A", 0x87);
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});
  EXPECT_EQ(panel.composes, composes + 1);

  // Every change is drawn by the next frame, however soon after the last
  // update it comes, and leaves no deadline behind.
  for (const std::string_view cell : {"C", "D", "E"}) {
    panel.Write(28, 3, cell, 0x87);
    now += 1;
    EXPECT_EQ(canvas.Frame(video, renderer),
              (Log{"glyph 3,28 " + std::string(cell) + " 135", "cursor 5,3 shown", "flush"}));
    ExpectDeadline(waits, renderer, std::nullopt);
  }

  // The title at most twice a second.
  now += 20;
  panel.Title("type7402 COM1 Writing 40%");
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});
  ExpectDeadline(waits, renderer, 477);
  now += 477;
  EXPECT_EQ(canvas.Frame(video, renderer), Log{"title type7402 COM1 Writing 40%"});
  ExpectDeadline(waits, renderer, std::nullopt);
  // The display rows were shown from the first frame on.
  EXPECT_EQ(shownTold, std::vector<bool>{true});

  // 26 to 29 rows: the status line only; fewer: nothing below the screen.
  // Wider than the screen, the rows are as wide as the terminal.
  canvas.rows = 27;
  canvas.columns = 132;
  canvas.lost = true;
  canvas.panel.clear();
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"clear", "2000 puts", "132 glyphs", "cursor 5,3 shown", "flush",
                 "title type7402 COM1 Writing 40%"}));
  EXPECT_EQ(canvas.PanelAt(132, 26), (PanelCell{U' ', 0x07}));
  canvas.rows = 25;
  canvas.columns = 80;
  canvas.lost = true;
  now += 1000;
  panel.Write(26, 1, "COM2");
  EXPECT_EQ(canvas.Frame(video, renderer), (Log{"clear", "2000 puts", "cursor 5,3 shown", "flush",
                                                "title type7402 COM1 Writing 40%"}));
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});
  ExpectDeadline(waits, renderer, std::nullopt);
  // The status line alone, then no panel rows: the display is not shown.
  EXPECT_EQ(shownTold, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace type7402
