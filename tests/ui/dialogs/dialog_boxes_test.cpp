#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_code.h"
#include "support/screen_text.h"
#include "ui/dialogs/dialog_set.h"
#include "ui/input/input_device.h"
#include "ui/screen_fixture.h"

namespace type7402 {
namespace {

class DialogBoxesTest : public ScreenTest {
 protected:
  DialogBoxesTest() {
    screen.instantWindows = true;
    for (int i = 0; i < kVideoCells; ++i) video.At(i) = Cell{'.', 0x17};
  }

  // The box as drawn, from its frame corners.
  std::string Drawn(int x1, int y1, int x2, int y2) const { return BoxText(video, x1, y1, x2, y2); }

  InputModule inputModule{services};
  DialogSet dialogs{screen, inputModule.device};
};

struct BoxCase {
  const char *name;
  std::function<void(DialogSet &)> open;
  int x1, y1, x2, y2;
  const char *picture;
  std::uint8_t frameAttr;
  std::uint8_t titleAttr;
  std::uint8_t textAttr;
  int cursorColumn;  // absolute screen position
  int cursorRow;
};

TEST_F(DialogBoxesTest, BoxesAsTheyAreDrawn) {
  const BoxCase cases[] = {
      {"Reading box", [](DialogSet &d) { d.OpenReadingBox(); }, 4, 17, 33, 22,
       "╔ WORKING ═══════════════════╗\n"
       "║Reading                     ║\n"
       "║from mobile telephone.      ║\n"
       "║                            ║\n"
       "║Please wait...              ║\n"
       "╚════════════════════════════╝",
       0x7F, 0x7E, 0x7F, 20, 21},
      {"Writing box", [](DialogSet &d) { d.OpenWritingBox(); }, 4, 17, 33, 22,
       "╔ WORKING ═══════════════════╗\n"
       "║Writing                     ║\n"
       "║to mobile telephone.        ║\n"
       "║                            ║\n"
       "║Please wait...              ║\n"
       "╚════════════════════════════╝",
       0x7F, 0x7E, 0x7F, 20, 21},
      {"Comparing box", [](DialogSet &d) { d.OpenComparingBox(); }, 4, 17, 33, 23,
       "╔ WORKING ═══════════════════╗\n"
       "║Comparing MEMORY to mobile  ║\n"
       "║telephone DATA area.        ║\n"
       "║                            ║\n"
       "║                            ║\n"
       "║Please wait...              ║\n"
       "╚════════════════════════════╝",
       0x7F, 0x7E, 0x7F, 20, 22},
      {"Confirm box", [](DialogSet &d) { d.OpenConfirmBox("Program mobile telephone!"); }, 2, 17,
       31, 24,
       "╔ ATTENTION ═════════════════╗\n"
       "║Program mobile telephone!   ║\n"
       "║                            ║\n"
       "║Are you sure (Y/N) ?        ║\n"
       "║┌──────┐ ┌──────┐           ║\n"
       "║│ Yes  │ │ No   │           ║\n"
       "║└──────┘ └──────┘           ║\n"
       "╚════════════════════════════╝",
       0x4F, 0x4E, 0x4F, 24, 20},
      {"Overwrite box", [](DialogSet &d) { d.OpenOverwriteBox(); }, 2, 17, 31, 24,
       "╔ WARNING ═══════════════════╗\n"
       "║File already exists!        ║\n"
       "║Do you want to              ║\n"
       "║overwrite it (Y/N) ?        ║\n"
       "║┌──────┐ ┌──────┐           ║\n"
       "║│ Yes  │ │ No   │           ║\n"
       "║└──────┘ └──────┘           ║\n"
       "╚════════════════════════════╝",
       0x4F, 0x4E, 0x4F, 24, 20},
      {"Quit box", [](DialogSet &d) { d.OpenQuitBox(); }, 2, 17, 31, 24,
       "╔ WARNING ═══════════════════╗\n"
       "║Memory is modified!         ║\n"
       "║Do you want to              ║\n"
       "║quit anyway (Y/N) ?         ║\n"
       "║┌──────┐ ┌──────┐           ║\n"
       "║│ Yes  │ │ No   │           ║\n"
       "║└──────┘ └──────┘           ║\n"
       "╚════════════════════════════╝",
       0x4F, 0x4E, 0x4F, 23, 20},
      {"Port selection box", [](DialogSet &d) { d.OpenPortBox(); }, 20, 8, 60, 20,
       "╔ SELECT COM PORT ══════════════════════╗\n"
       "║                                       ║\n"
       "║ ┌─────┐                               ║\n"
       "║ │  1  │ Press digit 1 to use COM1:    ║\n"
       "║ └─────┘                               ║\n"
       "║ ┌─────┐                               ║\n"
       "║ │  2  │ Press digit 2 to use COM2:    ║\n"
       "║ └─────┘                               ║\n"
       "║ ┌─────┐                               ║\n"
       "║ │ Esc │ Press ESC to continue.        ║\n"
       "║ └─────┘                               ║\n"
       "║                                       ║\n"
       "╚═══════════════════════════════════════╝",
       0x2F, 0x2E, 0x2F, 29, 18},
      {"About window", [](DialogSet &d) { d.OpenAboutBox(" ABOUT "); }, 2, 14, 40, 24,
       "╔ ABOUT ══════════════════════════════╗\n"
       "║                                     ║\n"
       "║                                     ║\n"
       "║                                     ║\n"
       "║                                     ║\n"
       "║                                     ║\n"
       "║                                     ║\n"
       "║                                     ║\n"
       "║                                     ║\n"
       "║                                     ║\n"
       "╚═════════════════════════════════════╝",
       0x1F, 0x1E, 0x1F, 3, 15},
      {"File-name window", [](DialogSet &d) { d.OpenFileNameBox(); }, 4, 11, 47, 23,
       "╔ ENTER FILE NAME ═════════════════════════╗\n"
       "║                                          ║\n"
       "║                                          ║\n"
       "║                                          ║\n"
       "║                                          ║\n"
       "║                                          ║\n"
       "║                                          ║\n"
       "║                                          ║\n"
       "║                                          ║\n"
       "║                                          ║\n"
       "║                                          ║\n"
       "║                                          ║\n"
       "╚══════════════════════════════════════════╝",
       0x3F, 0x3E, 0x3F, 5, 12},
  };
  for (const BoxCase &c : cases) {
    SCOPED_TRACE(c.name);
    c.open(dialogs);
    EXPECT_EQ(Drawn(c.x1, c.y1, c.x2, c.y2), Cp437(c.picture));
    EXPECT_TRUE(AllAttributes(video, c.x1, c.y1, c.x1, c.y2, c.frameAttr));
    EXPECT_TRUE(AllAttributes(video, c.x1 + 1, c.y1 + 1, c.x2 - 1, c.y2 - 1, c.textAttr));
    EXPECT_EQ(video.CellAt(c.x1 + 2, c.y1).attribute, c.titleAttr);
    EXPECT_EQ(video.CursorColumn(), c.cursorColumn);
    EXPECT_EQ(video.CursorRow(), c.cursorRow);
    EXPECT_EQ(video.WindowX1(), c.x1 + 1);
    EXPECT_EQ(video.WindowY2(), c.y2 - 1);
    WindowFrame any;
    ASSERT_TRUE(CloseWindow(screen, any));
    EXPECT_TRUE(AllAttributes(video, 1, 1, 80, 25, 0x17));
    EXPECT_EQ(SavedAreaCount(screen), 0u);
  }
}

TEST_F(DialogBoxesTest, ErrorBoxShowsTheLinesOfItsCode) {
  struct Case {
    int code;  // the message code's number
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {1, {"No response from mobile", "telephone."}},
      {2, {"This program does not work", "with the connected mobile", "telephone."}},
      {3, {"The mobile telephone did", "not respond as expected."}},
      {4, {"Receive error."}},
      {5, {"Transmit error."}},
      {6, {"Error in write data."}},
      {7, {"Unable to read Electrical", "Serial Number"}},
      {13, {"Config file not available."}},
      {14, {"Incorrect version of", "configuration file."}},
      {15, {"Unable to open SAVE file."}},
      {16, {"Write to SAVE file failed."}},
      {17, {"Closing of SAVE file failed."}},
      {18, {"Unable to open LOAD file."}},
      {19, {"Read from LOAD file failed."}},
      {20, {"Closing of LOAD file failed."}},
      {21, {"Error in LOAD file."}},
      {22, {"No shortnumbers found in", "the file."}},
      {23, {"Alternative texts file", "not available."}},
      {24, {"Incorrect version of", "Alternative texts file."}},
      {25, {"Unable to open Comport."}},
      {30, {"Errors detected in the", "telephone's country", "data areas."}},
      {31, {"Checksum error in file."}},
      // Codes without lines show the box with its title only.
      {0, {}},
      {8, {}},
      {12, {}},
      {26, {}},
      {29, {}},
      {32, {}},
      {99, {}},
      {255, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    dialogs.OpenErrorBox(static_cast<MessageCode>(c.code));
    std::string expected = Cp437("╔ ERROR ═════════════════════╗");
    for (std::size_t line = 0; line < 4; ++line) {
      std::string text = line < c.lines.size() ? c.lines[line] : "";
      text.resize(28, ' ');
      expected += "\n" + Cp437("║") + text + Cp437("║");
    }
    expected += "\n" + Cp437("╚════════════════════════════╝");
    EXPECT_EQ(Drawn(2, 19, 31, 24), expected);
    // The text blinks; the blank rest of the inside is in the frame's colour.
    for (std::size_t line = 0; line < c.lines.size(); ++line) {
      const int row = 20 + static_cast<int>(line);
      const int last = 2 + static_cast<int>(c.lines[line].size());
      EXPECT_TRUE(AllAttributes(video, 3, row, last, row, 0xCF)) << "blinking white on red";
      if (last < 30) {
        EXPECT_TRUE(AllAttributes(video, last + 1, row, 30, row, 0x4F));
      }
    }
    dialogs.CloseErrorBox();
    EXPECT_EQ(SavedAreaCount(screen), 0u);
  }
}

TEST_F(DialogBoxesTest, MonochromeErrorTextIsLightGreyAndBlinks) {
  screen.monoMode = true;
  dialogs.OpenErrorBox(MessageCode::kPortOpenFailed);
  EXPECT_TRUE(AllAttributes(video, 2, 19, 2, 24, 0x07)) << "frame light grey on black";
  EXPECT_TRUE(AllAttributes(video, 3, 19, 9, 19, 0x0F)) << "title white";
  EXPECT_TRUE(AllAttributes(video, 3, 20, 25, 20, 0x87)) << "text light grey, blinking";
  EXPECT_TRUE(AllAttributes(video, 3, 21, 30, 23, 0x07));
  dialogs.CloseErrorBox();
  const WindowFrame &box = dialogs.Box(DialogBox::kError);
  EXPECT_EQ(box.textColor, 135) << "the entry keeps its monochrome colours";
  EXPECT_EQ(box.backColor, 0);
}

TEST_F(DialogBoxesTest, ButtonZonesCoverTheirDrawnButtons) {
  struct Case {
    const char *name;
    std::function<void(DialogSet &, ZoneList &)> add;
    std::vector<HotZone> zones;  // newest first
  };
  const Case cases[] = {
      {"Yes and No",
       [](DialogSet &d, ZoneList &z) { d.AddYesNoZones(z, true); },
       {{12, 21, 19, 23, {'N', 0}}, {3, 21, 10, 23, {'Y', 0}}}},
      {"port buttons",
       [](DialogSet &d, ZoneList &z) { d.AddPortZones(z, true); },
       {{22, 16, 28, 18, kKeyEsc}, {22, 13, 28, 15, {'2', 0}}, {22, 10, 28, 12, {'1', 0}}}},
      {"Accept and Cancel",
       [](DialogSet &d, ZoneList &z) { d.AddFileNameZones(z, true); },
       {{5, 20, 12, 22, kKeyEsc}, {5, 17, 12, 19, kKeyEnter}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZoneList zones;
    zones.AddZone(HotZone{1, 1, 80, 25, {'x', 0}});
    c.add(dialogs, zones);
    std::vector<HotZone> added(zones.begin(), zones.end());
    ASSERT_EQ(added.size(), c.zones.size()) << "a fresh list drops the old zones";
    for (std::size_t i = 0; i < added.size(); ++i) {
      EXPECT_EQ(added[i].x1, c.zones[i].x1);
      EXPECT_EQ(added[i].y1, c.zones[i].y1);
      EXPECT_EQ(added[i].x2, c.zones[i].x2);
      EXPECT_EQ(added[i].y2, c.zones[i].y2);
      EXPECT_EQ(added[i].key, c.zones[i].key);
    }
  }

  // The drawn buttons have their corners exactly at the zones' corners.
  dialogs.OpenConfirmBox("Clear Short Numbers!");
  ZoneList zones;
  dialogs.AddYesNoZones(zones, true);
  dialogs.OpenPortBox();
  dialogs.AddPortZones(zones, false);
  for (const HotZone &zone : zones) {
    SCOPED_TRACE(zone.key.character);
    EXPECT_EQ(video.CellAt(zone.x1, zone.y1).character, 0xDA);
    EXPECT_EQ(video.CellAt(zone.x2, zone.y2).character, 0xD9);
  }
}

}  // namespace
}  // namespace type7402
