/*
 * Checks how the text screen is set up and how it is left. The first test spoils video memory and
 * leaves a pull-down open, then runs ScreenInit and looks at the flags, the saved areas and the
 * cells on and off the screen. The second lets a ScreenModule go out of scope and checks what its
 * destructor leaves behind.
 */
#include <gtest/gtest.h>

#include "support/screen_text.h"
#include "ui/screen/screen.h"
#include "ui/screen_fixture.h"

namespace type7402 {
namespace {

class ScreenSetupTest : public ScreenTest {};

TEST_F(ScreenSetupTest, ColoursWindowsAndBackdrop) {
  struct Case {
    const char* name;
    bool monochrome;
    bool instant;
    std::uint8_t backdrop;
  };
  const Case cases[] = {
      {"colour", false, false, 0x17},
      {"monochrome", true, false, 0x07},
      {"windows at once", false, true, 0x17},
      {"both", true, true, 0x07},
  };
  // The cases share one Screen, so each call must overwrite both flags: monochrome goes from true
  // in the second case back to false in the third.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kVideoCells; ++i) video.At(i) = Cell{'x', 0x42};
    WindowFrame leftOpen{10, 10, 20, 12, "", 15, 14, 15, 1};
    OpenPullDown(screen, leftOpen);

    ScreenInit(screen, c.monochrome, c.instant);

    EXPECT_EQ(screen.monoMode, c.monochrome);
    EXPECT_EQ(screen.instantWindows, c.instant);
    EXPECT_EQ(screen.backdropAttr, c.backdrop);
    EXPECT_EQ(SavedAreaCount(screen), 0u);
    for (int row = 1; row <= kScreenRows; ++row) {
      ASSERT_EQ(RowText(video, row), std::string(80, '\xB2')) << "row " << row;
    }
    EXPECT_TRUE(AllAttributes(video, 1, 1, 80, 25, c.backdrop));
    for (int i = kScreenColumns * kScreenRows; i < kVideoCells; ++i) {
      ASSERT_EQ(video.At(i), (Cell{'x', 0x42})) << "cell " << i << " is not on the screen";
    }
  }
}

TEST_F(ScreenSetupTest, ExitClearsTheWholeScreenWhateverWindowIsCurrent) {
  FillPattern();
  video.Window(10, 10, 20, 12);
  video.SetTextAttr(0x4E);
  {
    const ScreenModule module(&video, false, false);
    EXPECT_EQ(video.CellAt(1, 1), (Cell{178, 0x17}));
    video.Window(10, 10, 20, 12);
  }
  // Blank rows read as empty, so 25 rows leave just the 24 line breaks between them.
  EXPECT_EQ(ScreenText(video), std::string(24, '\n'));
  EXPECT_TRUE(AllAttributes(video, 1, 1, 80, 25, 0x07));
  EXPECT_EQ(video.CursorColumn(), 1);
  EXPECT_EQ(video.CursorRow(), 1);
}

}  // namespace
}  // namespace type7402
