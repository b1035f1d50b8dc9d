/*
 * Drives a text screen held in memory and compares its cells, cursor, attribute byte and bell
 * count with expected values. A table of cases runs against a small window, each on a new screen,
 * and reads one column beyond either side to catch stray writes. The other tests cover attributes
 * and refused windows. GotoXY, WhereX and WhereY count from the window's corner, while CellAt,
 * CursorColumn and CursorRow count from the screen's; both start at 1.
 */
#include "platform/video_memory.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/screen_text.h"

namespace type7402 {
namespace {

struct WindowCase {
  const char* name;
  std::function<void(VideoMemory&)> act;
  // The rows of the window 11..15 x 3..5, read from column 10 to 16 so the
  // cells just beside the window show that nothing leaks.
  std::array<const char*, 3> rows;
  // The cursor expected after act, relative to the window: 3, 1 means screen column 13, row 3.
  int whereX;
  int whereY;
};

TEST(VideoMemoryTest, WritesInsideTheWindow) {
  // The window holds five columns and three rows. Writing abcdefg fills row 1 with abcde, puts fg
  // in row 2 and leaves the cursor at 3, 2. The wrap comes with the fifth character, not before
  // the sixth, so abcde alone already ends at 1, 2.
  const WindowCase cases[] = {
      {"plain text",
       [](VideoMemory& v) { v.Write("ab"); },
       {{" ab    ", "       ", "       "}},
       3,
       1},
      {"wraps at the right edge",
       [](VideoMemory& v) { v.Write("abcdefg"); },
       {{" abcde ", " fg    ", "       "}},
       3,
       2},
      {"last column wraps at once",
       [](VideoMemory& v) { v.Write("abcde"); },
       {{" abcde ", "       ", "       "}},
       1,
       2},
      {"scrolls at the bottom",
       [](VideoMemory& v) { v.Write("1\r\n2\r\n3\r\n4"); },
       {{" 2     ", " 3     ", " 4     "}},
       2,
       3},
      {"writing the bottom right corner scrolls",
       [](VideoMemory& v) {
         v.GotoXY(1, 3);
         // The z lands in the bottom right corner and wraps at once; there is no row 4, so the
         // text moves up to row 2 and the cursor stays in row 3.
         v.Write("vwxyz");
       },
       {{"       ", " vwxyz ", "       "}},
       1,
       3},
      {"line feed keeps the column",
       [](VideoMemory& v) { v.Write("ab\ncd"); },
       {{" ab    ", "   cd  ", "       "}},
       5,
       2},
      {"backspace moves left, not past the edge",
       [](VideoMemory& v) { v.Write("ab\b\b\bX"); },
       {{" Xb    ", "       ", "       "}},
       2,
       1},
      {"GotoXY outside the window is ignored",
       [](VideoMemory& v) {
         // Only this move is valid. The next three each break one limit, column 6 of 5, row 4 of 3
         // and column 0, so q still lands at 2, 2.
         v.GotoXY(2, 2);
         v.GotoXY(6, 1);
         v.GotoXY(1, 4);
         v.GotoXY(0, 1);
         v.Write("q");
       },
       {{"       ", "  q    ", "       "}},
       3,
       2},
      {"ClrEol clears to the window edge only",
       [](VideoMemory& v) {
         // Fills the whole screen, not just the window, so that a cell cleared outside the window
         // shows up as a gap.
         for (int row = 1; row <= 25; ++row) {
           for (int column = 1; column <= 80; ++column) v.CellAt(column, row).character = '#';
         }
         v.GotoXY(3, 2);
         v.ClrEol();
       },
       {{"#######", "###   #", "#######"}},
       3,
       2},
      {"ClrScr clears the window and homes",
       [](VideoMemory& v) {
         for (int row = 1; row <= 25; ++row) {
           for (int column = 1; column <= 80; ++column) v.CellAt(column, row).character = '#';
         }
         // Starts away from the corner, so that ending at 1, 1 shows the cursor was moved there.
         v.GotoXY(4, 3);
         v.ClrScr();
       },
       {{"#     #", "#     #", "#     #"}},
       1,
       1},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    VideoMemory video;
    // The cases that write without GotoXY rely on the cursor being at the window's top left after
    // this call.
    video.Window(11, 3, 15, 5);
    c.act(video);
    EXPECT_EQ(RowText(video, 3, 10, 16), c.rows[0]);
    EXPECT_EQ(RowText(video, 4, 10, 16), c.rows[1]);
    EXPECT_EQ(RowText(video, 5, 10, 16), c.rows[2]);
    EXPECT_EQ(video.WhereX(), c.whereX);
    EXPECT_EQ(video.WhereY(), c.whereY);
  }
}

TEST(VideoMemoryTest, AttributesAndBell) {
  VideoMemory video;
  // Background 1 goes into bits 4 to 6 and colour 14 into the low four: 0x10 + 0x0E = 0x1E. Adding
  // 128 to a colour sets bit 7, and a later background change keeps that bit, which gives 0xF4.
  video.TextBackground(1);
  video.TextColor(14);
  EXPECT_EQ(video.TextAttr(), 0x1E);
  video.TextColor(4 + 128);
  EXPECT_EQ(video.TextAttr(), 0x94);
  video.TextBackground(7);
  EXPECT_EQ(video.TextAttr(), 0xF4);
  video.TextColor(0x1F);  // above 15: blink plus the low nibble
  EXPECT_EQ(video.TextAttr(), 0xFF);

  video.SetTextAttr(0x4F);
  // Four characters: a, bell, b, bell. A bell takes no cell, so b is in column 2 and the cursor
  // ends in column 3.
  video.Write("a\ab\a");
  EXPECT_EQ(video.BellCount(), 2u);
  EXPECT_EQ(video.CellAt(1, 1), (Cell{'a', 0x4F}));
  EXPECT_EQ(video.CellAt(2, 1), (Cell{'b', 0x4F}));
  EXPECT_EQ(video.WhereX(), 3);

  // Scrolled-in and cleared cells take the current attribute.
  video.SetTextAttr(0x70);
  video.GotoXY(1, 25);
  // A line feed in the last row scrolls the screen: the new row 25 gets 0x70, while the old one
  // moves to row 24 with its attribute 7.
  video.Write("\n");
  EXPECT_EQ(video.CellAt(40, 25), (Cell{' ', 0x70}));
  EXPECT_EQ(video.CellAt(1, 24), (Cell{' ', 7}));
  video.GotoXY(79, 1);
  video.ClrEol();
  EXPECT_EQ(video.CellAt(80, 1), (Cell{' ', 0x70}));
  EXPECT_EQ(video.CellAt(78, 1), (Cell{' ', 7}));
}

TEST(VideoMemoryTest, BadWindowIsIgnored) {
  VideoMemory video;
  video.Window(10, 5, 20, 8);
  // Window column 3, row 2 is screen column 10 + 3 - 1 = 12, row 5 + 2 - 1 = 6. Being off the
  // corner, it shows that a refused window leaves the cursor alone too.
  video.GotoXY(3, 2);
  const int bad[][4] = {{0, 1, 5, 5}, {5, 5, 4, 6}, {1, 1, 81, 25}, {1, 1, 80, 26}, {1, 9, 5, 8}};
  for (const auto& w : bad) {
    SCOPED_TRACE(testing::Message() << w[0] << "," << w[1] << "," << w[2] << "," << w[3]);
    video.Window(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(video.WindowX1(), 10);
    EXPECT_EQ(video.WindowY2(), 8);
    EXPECT_EQ(video.CursorColumn(), 12);
    EXPECT_EQ(video.CursorRow(), 6);
  }
}

}  // namespace
}  // namespace type7402
