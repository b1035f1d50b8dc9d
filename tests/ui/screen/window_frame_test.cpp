/*
 * Checks how framed windows and pull-downs are drawn: edges, title, colours, clipping and the text
 * window they leave current. Tests fill the screen with dots or a pattern, open a frame and
 * compare cells; FrameCell gives an independent picture of a plain double-line box. OpenWindow may
 * rewrite the colours in the WindowFrame it is given. Tests that open windows in a loop close each
 * one before the next round, so that no saved area carries over.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/screen_text.h"
#include "ui/screen/text_window.h"
#include "ui/screen_fixture.h"

namespace type7402 {
namespace {

struct Frame {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  int Width() const { return x2 - x1 + 1; }
  int Height() const { return y2 - y1 + 1; }
};

class WindowFrameTest : public ScreenTest {
 protected:
  // Finds the double-line frame on the screen by its two corners.
  Frame FindFrame() const {
    Frame frame;
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const std::uint8_t c = video.CellAt(column, row).character;
        if (c == 201 && frame.x1 == 0) frame = Frame{column, row, 0, 0};
        if (c == 188) {
          frame.x2 = column;
          frame.y2 = row;
        }
      }
    }
    return frame;
  }

  // What cell (column, row) of a screen showing only frame `f` holds: its
  // edges and corners, blank inside, and the backdrop everywhere else.
  static char FrameCell(const Frame& f, int column, int row) {
    // Both bounds are inclusive. For the frame from (10, 5) to (39, 10), cell (10, 5) lies on two
    // edges and gives the top left corner, (10, 7) a vertical bar, (20, 5) a horizontal one, (20,
    // 7) a blank and (9, 5) a dot.
    const bool inFrame = column >= f.x1 && column <= f.x2 && row >= f.y1 && row <= f.y2;
    if (!inFrame) return '.';
    const bool vertical = column == f.x1 || column == f.x2;
    const bool horizontal = row == f.y1 || row == f.y2;
    if (horizontal && vertical) {
      const bool top = row == f.y1;
      const bool left = column == f.x1;
      return top ? (left ? '\xC9' : '\xBB') : (left ? '\xC8' : '\xBC');
    }
    if (vertical) return '\xBA';
    return horizontal ? '\xCD' : ' ';
  }

  // The frame drawn cell for cell as it must look.
  void ExpectOnlyFrame(const Frame& f) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const char expected = FrameCell(f, column, row);
        const char actual = static_cast<char>(video.CellAt(column, row).character);
        if (actual != expected) {
          // The mask undoes sign extension: where char is signed, 0xC9 would print as -55 instead
          // of 201.
          ADD_FAILURE() << "cell (" << column << ", " << row << ") is " << int(actual & 0xFF)
                        << ", expected " << int(expected & 0xFF);
          return;
        }
      }
    }
  }

  void FillDots() {
    // A dot is what FrameCell expects outside the frame, so a stray write shows up as a mismatch.
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i) video.At(i) = Cell{'.', 0x17};
  }
};

TEST_F(WindowFrameTest, GrowingFrameMakesNoPauseAndEndsAsTheInstantOne) {
  // Empty titles keep the top edge a plain line, which is all that FrameCell can describe.
  const WindowFrame windows[] = {{10, 5, 39, 10, "", 15, 14, 15, 7},
                                 {4, 11, 47, 23, "", 15, 14, 15, 3}};
  for (const WindowFrame& original : windows) {
    SCOPED_TRACE(original.x1);
    std::array<std::array<Cell, kScreenColumns * kScreenRows>, 2> screens{};
    for (const bool instant : {false, true}) {
      screen.instantWindows = instant;
      FillDots();
      int waits = 0;
      clock.SetBeforeWait([&] { ++waits; });
      // Opened from a copy, since OpenWindow may change the frame it is given and both rounds must
      // start from the same values.
      WindowFrame window = original;
      OpenWindow(screen, window);
      // The hook captures waits by reference, so it is removed before that variable goes out of
      // scope.
      clock.SetBeforeWait(nullptr);
      EXPECT_EQ(waits, 0) << "opening a window neither pauses nor renders";
      EXPECT_EQ(clock.DelayCount(), 0u);
      ExpectOnlyFrame(Frame{original.x1, original.y1, original.x2, original.y2});
      for (int i = 0; i < kScreenColumns * kScreenRows; ++i) screens[instant][i] = video.At(i);
      // A blank frame will do: CloseWindow picks the newest saved area by itself and stores that
      // rectangle here.
      WindowFrame closing;
      ASSERT_TRUE(CloseWindow(screen, closing));
    }
    EXPECT_EQ(screens[0], screens[1]);
  }
  screen.instantWindows = false;
}

TEST_F(WindowFrameTest, InstantWindowIsDrawnOnceAtFullSize) {
  screen.instantWindows = true;
  FillDots();
  WindowFrame window{10, 5, 39, 10, "", 15, 14, 15, 7};
  OpenWindow(screen, window);
  EXPECT_EQ(clock.DelayCount(), 0u);
  ExpectOnlyFrame(Frame{10, 5, 39, 10});
}

TEST_F(WindowFrameTest, OpenDrawsTitleAndLeavesTheInsideAsTextWindow) {
  screen.instantWindows = true;
  FillDots();
  // An attribute is background times 16 plus foreground: 4 and 15 give 0x4F, 4 and 14 give 0x4E.
  // Text colour 143 is 128 + 15, and the 128 ends up as the blink bit, so the text attribute is
  // 0x80 + 0x40 + 0x0F = 0xCF. The seven characters of the title take columns 3 to 9.
  WindowFrame window{2, 19, 12, 22, " ERROR ", 15, 14, 143, 4};
  OpenWindow(screen, window);
  EXPECT_EQ(BoxText(video, 1, 18, 13, 23), Cp437(".............\n"
                                                 ".╔ ERROR ══╗.\n"
                                                 ".║         ║.\n"
                                                 ".║         ║.\n"
                                                 ".╚═════════╝.\n"
                                                 "............."));
  EXPECT_TRUE(AllAttributes(video, 2, 19, 2, 22, 0x4F)) << "frame white on red";
  EXPECT_TRUE(AllAttributes(video, 3, 19, 9, 19, 0x4E)) << "title yellow on red";
  EXPECT_TRUE(AllAttributes(video, 3, 20, 11, 21, 0x4F)) << "inside cleared in frame colour";
  EXPECT_EQ(video.WindowX1(), 3);
  EXPECT_EQ(video.WindowY1(), 20);
  EXPECT_EQ(video.WindowX2(), 11);
  EXPECT_EQ(video.WindowY2(), 21);
  // The cursor is reported in screen coordinates, so the first cell inside the frame is (3, 20)
  // and not (1, 1).
  EXPECT_EQ(video.CursorColumn(), 3);
  EXPECT_EQ(video.CursorRow(), 20);
  EXPECT_EQ(video.TextAttr(), 0xCF) << "143 is blinking white";
}

TEST_F(WindowFrameTest, MonochromeColoursReplaceTheFramesForGood) {
  screen.monoMode = true;
  screen.instantWindows = true;
  struct Case {
    std::uint8_t textColor;
    std::uint8_t monoTextColor;
    std::uint8_t textAttr;
  };
  // Both text colours drop to light grey, 7, but blinking survives: 143 = 128 + 15 becomes 128 + 7
  // = 135.
  for (const Case c : {Case{143, 135, 0x87}, Case{15, 7, 0x07}}) {
    SCOPED_TRACE(int(c.textColor));
    WindowFrame window{20, 8, 60, 20, " SELECT COM PORT ", 15, 14, c.textColor, 2};
    OpenWindow(screen, window);
    EXPECT_EQ(window.frameColor, 7);
    EXPECT_EQ(window.titleColor, 15);
    EXPECT_EQ(window.textColor, c.monoTextColor);
    EXPECT_EQ(window.backColor, 0);
    EXPECT_TRUE(AllAttributes(video, 20, 8, 20, 20, 0x07)) << "frame light grey on black";
    EXPECT_TRUE(AllAttributes(video, 21, 8, 37, 8, 0x0F)) << "title white";
    EXPECT_EQ(video.TextAttr(), c.textAttr);
    ASSERT_TRUE(CloseWindow(screen, window));
  }
}

TEST_F(WindowFrameTest, FramesAtTheScreenEdgesNeverScroll) {
  for (const bool instant : {true, false}) {
    SCOPED_TRACE(instant ? "instant" : "growing");
    screen.instantWindows = instant;
    // A pattern instead of dots: if all rows were equal, a scroll by one line would leave rows 1
    // to 19 looking untouched.
    FillPattern();
    const std::string before = BoxText(video, 1, 1, 80, 19);
    // The lower right corner falls on cell (80, 25), where ordinary text output would move on past
    // the end and scroll the screen.
    WindowFrame window{51, 20, 80, 25, " X ", 15, 14, 15, 1};
    OpenWindow(screen, window);
    EXPECT_EQ(BoxText(video, 1, 1, 80, 19), before);
    EXPECT_EQ(video.CellAt(51, 20).character, 201);
    EXPECT_EQ(video.CellAt(80, 20).character, 187);
    EXPECT_EQ(video.CellAt(51, 25).character, 200);
    EXPECT_EQ(video.CellAt(80, 25).character, 188);
    EXPECT_EQ(RowText(video, 22, 51, 80), Cp437("║                            ║"));
    ASSERT_TRUE(CloseWindow(screen, window));
  }
}

TEST_F(WindowFrameTest, PullDownPastColumnSixtyIsClippedAtTheEdge) {
  screen.monoMode = true;  // pull-downs keep their colours even so
  FillDots();
  // Title at column 65: frame from 64 to 80 instead of 64 + 21, three items.
  const WindowFrame window{64, 2, 80, 6, "ignored", 0, 0, 14, 1};
  // The title is not drawn, so the top edge stays whole. Frame colour 0 on background 1 gives 0x10
  // and text colour 14 gives 0x1E, without the monochrome replacement that OpenWindow makes.
  OpenPullDown(screen, window);
  EXPECT_EQ(BoxText(video, 63, 1, 80, 7), Cp437("..................\n"
                                                ".┌───────────────┐\n"
                                                ".│               │\n"
                                                ".│               │\n"
                                                ".│               │\n"
                                                ".└───────────────┘\n"
                                                ".................."));
  EXPECT_TRUE(AllAttributes(video, 64, 2, 80, 6, 0x10));
  EXPECT_EQ(video.WindowX1(), 65);
  EXPECT_EQ(video.WindowY1(), 3);
  EXPECT_EQ(video.WindowX2(), 79);
  EXPECT_EQ(video.WindowY2(), 5);
  EXPECT_EQ(video.TextAttr(), 0x1E);
  EXPECT_EQ(clock.DelayCount(), 0u) << "pull-downs do not grow";
}

}  // namespace
}  // namespace type7402
