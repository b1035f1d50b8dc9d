/*
 * Drives the terminal renderer against a canvas that writes down each call as a line of text, then
 * compares those lines exactly, so both the content and the order of the output are checked. A
 * test changes the video memory, the canvas size or a panel picture, renders one frame and reads
 * the log; an empty log means that nothing was sent. State carries over from frame to frame within
 * a test, so its steps depend on their order. The colour mapping is checked apart from this, by
 * calling its functions directly.
 */
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace type7402 {
namespace {

// Records what the renderer sends, frame by frame.
class RecordingCanvas : public TerminalCanvas {
 public:
  // Reports a loss once: the exchange clears the flag, so a test has to set it again for each
  // resize or resume it plays. A flag that stayed set would turn every later frame into a full
  // redraw.
  bool TakeFullRedraw() override { return std::exchange(lost, false); }
  int Columns() const override { return columns; }
  int Rows() const override { return rows; }
  void Clear() override { log.push_back("clear"); }
  // Logs column before row and the attribute in decimal, so 0x1E appears as 30 and 0x87 as 135 in
  // the expected lines.
  void Put(int column, int row, Cell cell) override {
    ++puts;
    log.push_back("put " + std::to_string(column) + "," + std::to_string(row) + " " +
                  static_cast<char>(cell.character) + " " + std::to_string(cell.attribute));
  }
  void PutGlyph(int column, int row, PanelCell cell) override {
    ++puts;
    log.push_back("glyph " + std::to_string(column) + "," + std::to_string(row) + " " +
                  static_cast<char>(cell.glyph) + " " + std::to_string(cell.attribute));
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
    // Starting empty makes an expected log describe this frame alone, without what earlier frames
    // sent.
    log.clear();
    puts = 0;
    renderer.Render(video);
    // A full screen would give 2000 lines, so above ten writes the screen cells become one count.
    // Panel glyphs are in that count but keep their own lines too: 2000 cells, four glyphs of
    // "COM1" and two of "AB" read as "2006 puts" followed by six glyph lines.
    if (puts > 10) {
      std::vector<std::string> summary;
      for (const std::string& line : log) {
        if (line.rfind("put ", 0) != 0) summary.push_back(line);
      }
      // The count takes the place the cell writes had, after a leading clear if there is one. The
      // size test comes first because the summary may be empty.
      summary.insert(summary.begin() + (summary.size() > 0 && summary[0] == "clear" ? 1 : 0),
                     std::to_string(puts) + " puts");
      return summary;
    }
    return log;
  }

  // Exactly the size of the screen, so one column or row less brings the notice, and a panel needs
  // more rows.
  int columns = 80;
  int rows = 25;
  bool lost = false;
  int puts = 0;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// The first frame is a full one although the canvas reports no loss: a new renderer assumes
// nothing about what the terminal shows.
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
  // Attribute 0x1E is still set, so this rewrites an identical cell. It also moves the cursor to
  // column 11, which is why the cursor goes back to 12,2 before the frame; otherwise a cursor line
  // would be logged.
  video.Write("a");
  video.CellAt(1, 1) = Cell{'x', 7};
  video.CellAt(1, 1) = Cell{' ', 7};
  video.GotoXY(12, 2);
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});

  // Cells past the 2000 shown are not the screen.
  video.At(2040) = Cell{'z', 0x4F};
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});

  // Two bells came through as two above; ten waiting for one frame are cut to three.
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
  // Through a const reference the read uses the const access, not the one that hands out a cell to
  // assign to.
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
  const Log notice{"clear", "notice " + std::string(TerminalRenderer::kTooSmallNotice), "flush"};
  EXPECT_EQ(canvas.Frame(video, renderer), notice);
  // Neither the text nor the cursor is drawn over the notice, and the notice is not repeated, but
  // the bell still sounds. The 17 characters stay in video memory and leave the cursor at column
  // 18, where the later full redraw puts it.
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
  // Has the same effect as a loss reported by the canvas, here with the canvas's flag left false.
  renderer.Invalidate();
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"clear", "2000 puts", "cursor 18,1 shown", "flush"}));
}

TEST(TerminalRendererTest, ColoursByMode) {
  struct Case {
    std::uint8_t attribute;
    ColourMode mode;
    CellStyle style;
  };
  using enum ColourMode;
  // With sixteen colours the pair is 1 + foreground * 8 + background: 0xCE has foreground 14 and
  // background 4, giving 117, and its top bit becomes the blink flag. With eight colours the
  // foreground keeps three bits, so 14 becomes 6, the pair is 52, and the lost intensity bit moves
  // to the first flag.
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
      {0x00, kEightColours, {0, false, false, false}},
      {0x7F, kSixteenColours, {128, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int{c.attribute} << " mode " << static_cast<int>(c.mode));
    EXPECT_EQ(StyleFor(c.attribute, c.mode), c.style);
  }

  // Text-mode colours in the terminal's order.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // The two orders differ by swapping the lowest and the third bit while the intensity bit stays:
  // 3 becomes 6, and 9 becomes 12.
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(TerminalColour(colour), expected[colour]);
  // With 256 colours the fixed palette entries nearest CGA's: the forms'
  // brown is 130, not the terminal's bright yellow; 16-colour terminals keep
  // their own palette.
  const int palette[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(ModeColour(kPaletteColours, colour), palette[colour]);
    EXPECT_EQ(ModeColour(kSixteenColours, colour), expected[colour]);
  }

  // Every pair a style can name exists and has the colours of its attribute.
  for (const ColourMode mode : {kSixteenColours, kPaletteColours, kEightColours}) {
    // Stops below 128 because the top bit is blinking, not colour; with it set, the shift by four
    // would no longer give the background.
    for (int attribute = 0; attribute < 128; ++attribute) {
      SCOPED_TRACE(attribute);
      const int pair = StyleFor(static_cast<std::uint8_t>(attribute), mode).pair;
      ASSERT_LT(pair, PairCount(mode));
      const int foreground = mode == kEightColours ? attribute & 7 : attribute & 15;
      EXPECT_EQ(PairForeground(mode, pair), foreground);
      EXPECT_EQ(PairBackground(mode, pair), attribute >> 4);
    }
  }
}

// A panel source whose picture the test sets.
class FixedPanel : public PanelSource {
 public:
  // Registers itself for as long as it lives. The destructor takes the registration back, so that
  // no later test renders from a destroyed panel.
  FixedPanel() { SetPanelSource(this); }
  ~FixedPanel() { SetPanelSource(nullptr); }
  std::uint64_t Generation() override { return generation; }
  void Compose(PanelPicture& out) override { out = picture; }
  void Write(int row, int column, std::string_view text, std::uint8_t attribute = 7) {
    // The renderer notices a new picture by this number, so a test that edits the picture directly
    // must raise it itself, or leave it alone to show that the edit goes unseen.
    ++generation;
    for (std::size_t i = 0; i < text.size(); ++i) {
      picture.rows[static_cast<std::size_t>(row - kPanelFirstRow)]
                  [static_cast<std::size_t>(column - 1) + i] =
          PanelCell{static_cast<char32_t>(text[i]), attribute};
    }
  }
  PanelPicture picture;
  std::uint64_t generation = 0;
};

TEST(TerminalRendererTest, PanelBelowTheScreenIsPacedAndPutsTheCursorBack) {
  RecordingCanvas canvas;
  canvas.rows = 30;
  std::uint64_t now = 1000;
  TerminalRenderer renderer(canvas, [&now] { return now; });
  VideoMemory video;
  video.GotoXY(5, 3);
  FixedPanel panel;
  panel.Write(26, 1, "COM1");
  panel.Write(28, 2, "AB", 0x87);
  panel.picture.title = "type7402 COM1";
  EXPECT_EQ(canvas.Frame(video, renderer),
            (Log{"clear", "2006 puts", "glyph 1,26 C 7", "glyph 2,26 O 7", "glyph 3,26 M 7",
                 "glyph 4,26 1 7", "glyph 2,28 A 135", "glyph 3,28 B 135", "cursor 5,3 shown",
                 "flush", "title type7402 COM1"}));
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});
  EXPECT_FALSE(renderer.NextDeadlineMs());
  // While the generation stands still the picture is not even asked for.
  panel.picture.rows[0][0].glyph = U'X';
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});
  // Puts the first letter back, or the next change of generation would send the X as well.
  panel.picture.rows[0][0].glyph = U'C';

  // A change within 50 ms of the last update waits, with a deadline for it.
  now += 10;
  panel.Write(28, 3, "C", 0x87);
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});
  // The last update was at 1000 and the clock stands at 1010, so 40 of the 50 ms remain.
  EXPECT_EQ(renderer.NextDeadlineMs(), 40u);
  now += 40;
  EXPECT_EQ(canvas.Frame(video, renderer), (Log{"glyph 3,28 C 135", "cursor 5,3 shown", "flush"}));
  EXPECT_FALSE(renderer.NextDeadlineMs());

  // The title at most twice a second.
  now += 100;
  panel.picture.title = "type7402 COM1 Writing 40%";
  ++panel.generation;
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});
  // Counted from the title sent at 1000, not from the panel update at 1050: the clock is at 1150,
  // and 1500 is 350 ms away.
  EXPECT_EQ(renderer.NextDeadlineMs(), 350u);
  now += 350;
  EXPECT_EQ(canvas.Frame(video, renderer), Log{"title type7402 COM1 Writing 40%"});

  // 26 to 29 rows: the status line only; fewer: nothing below the screen.
  canvas.rows = 27;
  canvas.lost = true;
  // The clock has not moved since the last title, yet the title goes out again: a full redraw does
  // not wait for the pacing. The three glyphs on row 28 are gone, leaving 2000 cells and four
  // glyphs.
  EXPECT_EQ(
      canvas.Frame(video, renderer),
      (Log{"clear", "2004 puts", "glyph 1,26 C 7", "glyph 2,26 O 7", "glyph 3,26 M 7",
           "glyph 4,26 1 7", "cursor 5,3 shown", "flush", "title type7402 COM1 Writing 40%"}));
  canvas.rows = 25;
  canvas.lost = true;
  now += 1000;
  panel.Write(26, 1, "COM2");
  EXPECT_EQ(canvas.Frame(video, renderer), (Log{"clear", "2000 puts", "cursor 5,3 shown", "flush",
                                                "title type7402 COM1 Writing 40%"}));
  EXPECT_EQ(canvas.Frame(video, renderer), Log{});
  // The change to "COM2" has no row to appear on, so it must not leave a deadline that would keep
  // waking the program.
  EXPECT_FALSE(renderer.NextDeadlineMs());
}

}  // namespace
}  // namespace type7402
