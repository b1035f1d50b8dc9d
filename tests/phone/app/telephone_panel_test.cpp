#include "phone/app/telephone_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"

namespace type7402 {
namespace {

// A panel row as text, and the attribute of one cell.
std::string RowText(const PanelPicture& picture, int row) {
  std::string text;
  for (int column = 1; column <= picture.Columns(); ++column) {
    AppendUtf8(text, picture.At(column, row).glyph);
  }
  return text;
}

std::uint8_t AttributeAt(const PanelPicture& picture, int column, int row) {
  return picture.At(column, row).attribute;
}

TEST(TelephonePanelTest, DisplayLinesFrameAndIndicators) {
  DisplayState display;
  display.line1.fill(' ');
  display.line2.fill(' ');
  const std::string line1 = "SCROLLED TEXT HERE     ";
  std::copy(line1.begin(), line1.end(), display.line1.begin());
  display.line2.back() = 0x8E;  // Ä
  display.line2Attr = 128;
  display.indicatorAttr[0] = 7;
  display.indicatorAttr[9] = 135;
  display.extraAttr = {4, 0, 130, 14};

  PanelPicture picture;
  picture.Reset(kScreenColumns);
  DrawDisplay(display, picture);

  EXPECT_EQ(
      RowText(picture, 27).substr(0, 34 * 3), "┌" + [] {
        std::string line;
        for (int i = 0; i < 32; ++i) line += "─";
        return line;
      }() + "┐");
  EXPECT_EQ(RowText(picture, 28),
            "│SCROLLED TEXT HERE              │ I1 ·· ·· ·· ·· ·· ·· ·· ·· "
            "I10 ··· ···" +
                std::string(7, ' '));
  EXPECT_EQ(RowText(picture, 29),
            "│                               Ä│ R ·· G Y2" + std::string(36, ' '));
  EXPECT_EQ(RowText(picture, 30).substr(0, 3), "└");
  // Line 1 steady, line 2 blinking; lamps in their attributes, dark ones grey.
  EXPECT_EQ(AttributeAt(picture, 2, 28), 0x07);
  EXPECT_EQ(AttributeAt(picture, 33, 29), 0x87);
  EXPECT_EQ(AttributeAt(picture, 36, 28), 7);
  EXPECT_EQ(AttributeAt(picture, 63, 28), 135);
  EXPECT_EQ(AttributeAt(picture, 39, 28), 0x07);
  EXPECT_EQ(AttributeAt(picture, 36, 29), 4);
  EXPECT_EQ(AttributeAt(picture, 41, 29), 130);
  EXPECT_EQ(AttributeAt(picture, 43, 29), 14);
  EXPECT_EQ(AttributeAt(picture, 80, 30), 0x07);
}

// The cells marked for writing, as "column,row glyph" in writing order.
std::vector<std::string> Marked(PanelPicture& picture) {
  std::vector<std::string> marked;
  picture.TakeMarked([&marked](int column, int row, PanelCell cell) {
    std::string text = std::to_string(column) + "," + std::to_string(row) + " ";
    AppendUtf8(text, cell.glyph);
    marked.push_back(text);
  });
  return marked;
}

TEST(TelephonePanelTest, OnlyTheChangedCellsAreDrawnAgain) {
  DisplayState display;
  display.line1.fill(' ');
  display.line2.fill(' ');
  PanelPicture picture;
  picture.Reset(kScreenColumns);
  DrawDisplay(display, picture);
  EXPECT_EQ(Marked(picture).size(), 5u * kScreenColumns);

  // Line 2 scrolled by one ("AB" became "ABC"), lamp I2 lit, and a cell
  // named as changed that holds what it showed: only the differing cells.
  display.line2[29] = 'A';
  display.line2[30] = 'B';
  display.line2[31] = 'C';
  display.indicatorAttr[1] = 7;
  DisplayChanges changes;
  changes.line2 = 7u << 29 | 1u;
  changes.lamps = 1u << 1;
  DrawDisplayChanges(display, changes, picture);
  EXPECT_EQ(Marked(picture),
            (std::vector<std::string>{"39,28 I", "40,28 2", "31,29 A", "32,29 B", "33,29 C"}));
  DrawDisplayChanges(display, DisplayChanges{}, picture);
  EXPECT_FALSE(picture.AnyMarked());
}

TEST(TelephonePanelTest, StatusRowAndTitle) {
  PanelPicture picture;
  picture.Reset(132);
  DrawStatus(
      "COM1 \xE2\x80\xA6"
      "ttyUSB0 open",
      picture);
  EXPECT_EQ(RowText(picture, 26).substr(0, 20), "COM1 …ttyUSB0 open");
  // Across the terminal's whole width.
  EXPECT_EQ(AttributeAt(picture, 132, 26), 0x70);

  const PortStatus port{1, "/dev/ttyS0", PortState::kOpen, {}};
  EXPECT_EQ(PanelTitle(PortStatus{}, std::nullopt), "type7402");
  EXPECT_EQ(PanelTitle(port, std::nullopt), "type7402 COM1");
  OperationProgress progress{"Writing Country Data", 1, 4, 142, 568, 0, 0};
  EXPECT_EQ(PanelTitle(port, progress), "type7402 COM1 Writing Country Data 75%");
}

}  // namespace
}  // namespace type7402
