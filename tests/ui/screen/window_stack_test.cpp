/*
 * Checks that saved screen areas work as a stack: each open pushes what lies under the new window,
 * and each close puts the newest area back. A Snapshot taken before an open is compared with one
 * taken after the matching close, so cells, text window, cursor and colour must all return
 * together. The tests also cover a close through the wrong frame, a close with nothing saved and
 * an area too large to keep.
 */
#include <gtest/gtest.h>

#include <array>

#include "support/screen_text.h"
#include "ui/screen/text_window.h"
#include "ui/screen_fixture.h"

namespace type7402 {
namespace {

struct Snapshot {
  // Holds the cells beyond the visible screen too, so a restore that writes past row 25 is
  // noticed.
  std::array<Cell, kVideoCells> cells{};
  int windowX1 = 0;
  int windowY1 = 0;
  int windowX2 = 0;
  int windowY2 = 0;
  int cursorColumn = 0;
  int cursorRow = 0;
  std::uint8_t attr = 0;

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

class WindowStackTest : public ScreenTest {
 protected:
  Snapshot Take() const {
    Snapshot s;
    for (int i = 0; i < kVideoCells; ++i) s.cells[static_cast<std::size_t>(i)] = video.At(i);
    s.windowX1 = video.WindowX1();
    s.windowY1 = video.WindowY1();
    s.windowX2 = video.WindowX2();
    s.windowY2 = video.WindowY2();
    s.cursorColumn = video.CursorColumn();
    s.cursorRow = video.CursorRow();
    s.attr = video.TextAttr();
    return s;
  }

  void SetUpScreen() {
    FillPattern();
    // Window, cursor and colour are all set away from their defaults; a close that merely reset
    // them would fail the comparison.
    video.Window(5, 3, 70, 20);
    video.GotoXY(7, 4);
    video.SetTextAttr(0x3A);
  }
};

TEST_F(WindowStackTest, NestedWindowsGiveBackTheExactScreen) {
  for (const bool instant : {false, true}) {
    SCOPED_TRACE(instant ? "instant" : "growing");
    screen.instantWindows = instant;
    SetUpScreen();
    const Snapshot original = Take();

    WindowFrame outer{2, 14, 40, 24, " About ", 15, 14, 15, 1};
    OpenWindow(screen, outer);
    // Writing moves the cursor off the window's first cell, so closing the inner window must bring
    // back a position in mid-row.
    video.Write("inside the outer window");
    const Snapshot withOuter = Take();

    // Overlaps the outer window in columns 20 to 40 and rows 14 to 20, so part of what it saves is
    // the other window's frame and inside.
    WindowFrame inner{20, 8, 60, 20, " SELECT COM PORT ", 15, 14, 15, 2};
    OpenWindow(screen, inner);
    video.Write("inner");
    EXPECT_EQ(SavedAreaCount(screen), 2u);

    ASSERT_TRUE(CloseWindow(screen, inner));
    EXPECT_EQ(Take(), withOuter);
    ASSERT_TRUE(CloseWindow(screen, outer));
    EXPECT_EQ(Take(), original);
    EXPECT_EQ(SavedAreaCount(screen), 0u);
  }
}

TEST_F(WindowStackTest, ClosingThroughTheOuterFrameStillRestoresTheNewestArea) {
  screen.instantWindows = true;
  SetUpScreen();
  WindowFrame outer{2, 14, 40, 24, "", 15, 14, 15, 1};
  OpenWindow(screen, outer);
  const Snapshot withOuter = Take();
  const WindowFrame pullDown{30, 2, 51, 6, "", 0, 0, 14, 1};
  OpenPullDown(screen, pullDown);

  // The frame passed in does not choose what is closed: the pull-down was opened last, so it goes
  // first and the outer window stays open.
  ASSERT_TRUE(CloseWindow(screen, outer));
  EXPECT_EQ(Take(), withOuter);
  EXPECT_EQ(outer.x1, 30) << "the restored rectangle is stored into the WindowFrame given";
  EXPECT_EQ(outer.y1, 2);
  EXPECT_EQ(outer.x2, 51);
  EXPECT_EQ(outer.y2, 6);
  EXPECT_EQ(SavedAreaCount(screen), 1u);
}

TEST_F(WindowStackTest, RestoresTheSavedAreaEvenWhenTheCallerMovedTheTextWindow) {
  screen.instantWindows = true;
  SetUpScreen();
  const Snapshot original = Take();
  WindowFrame window{10, 10, 30, 15, "", 15, 14, 15, 4};
  OpenWindow(screen, window);
  video.Window(1, 1, 80, 25);  // a smaller or larger rectangle would not fit the saved cells
  ASSERT_TRUE(CloseWindow(screen, window));
  EXPECT_EQ(Take(), original);
}

TEST_F(WindowStackTest, CloseWithNothingSavedChangesNothing) {
  SetUpScreen();
  const Snapshot original = Take();
  WindowFrame window{10, 10, 30, 15, "", 15, 14, 15, 4};
  EXPECT_FALSE(CloseWindow(screen, window));
  EXPECT_EQ(Take(), original);
  // On failure the caller's frame keeps its own rectangle, where a successful close would have
  // overwritten it.
  EXPECT_EQ(window.x1, 10);
}

TEST_F(WindowStackTest, AreaBeyondTheSavingBudgetFallsBackToTheBackdrop) {
  screen.instantWindows = true;
  SetUpScreen();
  const Snapshot original = Take();
  // Sixteen whole screens are kept; nothing more can be.
  constexpr int kKept = 16;
  std::array<WindowFrame, kKept> windows;
  for (WindowFrame& window : windows) {
    window = WindowFrame{1, 1, 80, 25, "", 15, 14, 15, 1};
    OpenWindow(screen, window);
  }
  video.Write("last kept");
  const Snapshot beforeUnkept = Take();
  WindowFrame unkept{10, 5, 60, 20, " X ", 15, 14, 15, 4};
  OpenWindow(screen, unkept);
  // The area still counts although its cells were not kept: its entry is needed to bring back the
  // window, cursor and colour.
  EXPECT_EQ(SavedAreaCount(screen), kKept + 1u);

  ASSERT_TRUE(CloseWindow(screen, unkept));
  Snapshot expected = beforeUnkept;
  for (int row = 5; row <= 20; ++row) {
    for (int column = 10; column <= 60; ++column) {
      // Rows and columns count from 1 and cells from 0: row 5, column 10 is cell 4 * 80 + 9 = 329.
      expected.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)] =
          Cell{kBackdropChar, kColorBackdropAttr};
    }
  }
  EXPECT_EQ(Take(), expected) << "the area shows the backdrop; window, cursor and colour are back";

  // Goes from the newest window to the oldest; the first one opened holds the original screen, so
  // it must be restored last.
  for (int i = kKept - 1; i >= 0; --i) {
    ASSERT_TRUE(CloseWindow(screen, windows[static_cast<std::size_t>(i)]));
  }
  EXPECT_EQ(Take(), original);
  EXPECT_EQ(SavedAreaCount(screen), 0u);
}

}  // namespace
}  // namespace type7402
