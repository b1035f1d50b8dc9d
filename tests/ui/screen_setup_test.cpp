/*
 * Checks screen start-up from command line switches and the kind of adapter, and the clean-up at
 * exit. The command line must be set before ScreenInit, which takes the switches from it. The mode
 * flags and saved areas are globals here, not members of a screen object, so they live on from
 * case to case.
 */
#include <gtest/gtest.h>

#include "screen_fixture.h"
#include "support/screen_text.h"
#include "ui/screen.h"

namespace type7402 {
namespace {

class ScreenSetupTest : public ScreenTest {};

TEST_F(ScreenSetupTest, ColoursSwitchesAndBackdrop) {
  struct Case {
    const char* name;
    bool monochromeAdapter;
    std::vector<std::string> parameters;
    bool mono;
    bool instant;
    std::uint8_t backdrop;
  };
  // A switch is a slash and a letter anywhere in a parameter, and what follows the letter is
  // ignored: "x/m/e" sets both. The last case holds "/m" and "/e" as well, but its leading "--"
  // keeps them from counting.
  const Case cases[] = {
      {"colour terminal", false, {}, false, false, 0x17},
      {"/M on a colour terminal", false, {"/mono"}, true, false, 0x07},
      {"terminal without colours", true, {}, true, false, 0x07},
      {"/E", false, {"/EGA"}, false, true, 0x17},
      {"both switches in one parameter", false, {"x/m/e"}, true, true, 0x07},
      {"a long option cannot switch", false, {"--com1=/media/e"}, false, false, 0x17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kVideoCells; ++i) video.At(i) = Cell{'x', 0x42};
    WindowSpec leftOpen{10, 10, 20, 12, "", 15, 14, 15, 1};
    OpenPullDown(leftOpen);
    SetCommandLine(c.parameters);

    ScreenInit(c.monochromeAdapter);

    // The flags must also fall back: the third case leaves monoMode true and the fourth expects
    // false.
    EXPECT_EQ(monoMode, c.mono);
    EXPECT_EQ(instantWindows, c.instant);
    EXPECT_EQ(backdropAttr, c.backdrop);
    EXPECT_EQ(SavedAreaCount(), 0u);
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
    // The inner scope ends the module's life before the checks below, which look at what its
    // destructor did.
    ScreenModule module(false);
    EXPECT_EQ(video.CellAt(1, 1), (Cell{178, 0x17}));
    video.Window(10, 10, 20, 12);
  }
  EXPECT_EQ(ScreenText(video), std::string(24, '\n'));
  EXPECT_TRUE(AllAttributes(video, 1, 1, 80, 25, 0x07));
  EXPECT_EQ(video.CursorColumn(), 1);
  EXPECT_EQ(video.CursorRow(), 1);
}

}  // namespace
}  // namespace type7402
