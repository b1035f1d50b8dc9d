#include "phone/telephone_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace type7402 {
namespace {

// A panel row as text, and the attributes of a stretch of it.
std::string RowText(const PanelPicture& picture, int row) {
  std::string text;
  for (const PanelCell& cell : picture.rows[static_cast<std::size_t>(row - kPanelFirstRow)]) {
    AppendUtf8(text, cell.glyph);
  }
  return text;
}

std::uint8_t AttributeAt(const PanelPicture& picture, int column, int row) {
  return picture
      .rows[static_cast<std::size_t>(row - kPanelFirstRow)][static_cast<std::size_t>(column - 1)]
      .attribute;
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
  DrawDisplay(display, picture);

  EXPECT_EQ(
      RowText(picture, 27).substr(0, 34 * 3), "┌" + [] {
        std::string line;
        for (int i = 0; i < 32; ++i) line += "─";
        return line;
      }() + "┐");
  EXPECT_EQ(RowText(picture, 28),
            "│SCROLLED TEXT HERE              │ I1 ·· ·· ·· ·· ·· ·· ·· ·· I10 ··· ··· R ·· G");
  EXPECT_EQ(RowText(picture, 29), "│                               Ä│ Y2" + std::string(43, ' '));
  EXPECT_EQ(RowText(picture, 30).substr(0, 3), "└");
  // Line 1 steady, line 2 blinking; lamps in their attributes, dark ones grey.
  EXPECT_EQ(AttributeAt(picture, 2, 28), 0x07);
  EXPECT_EQ(AttributeAt(picture, 33, 29), 0x87);
  EXPECT_EQ(AttributeAt(picture, 36, 28), 7);
  EXPECT_EQ(AttributeAt(picture, 63, 28), 135);
  EXPECT_EQ(AttributeAt(picture, 39, 28), 0x07);
  EXPECT_EQ(AttributeAt(picture, 75, 28), 4);
  EXPECT_EQ(AttributeAt(picture, 80, 28), 130);
  EXPECT_EQ(AttributeAt(picture, 36, 29), 14);
}

TEST(TelephonePanelTest, StatusRowAndTitle) {
  PanelPicture picture;
  DrawStatus(
      "COM1 \xE2\x80\xA6"
      "ttyUSB0 open",
      picture);
  EXPECT_EQ(RowText(picture, 26).substr(0, 20), "COM1 …ttyUSB0 open");
  EXPECT_EQ(AttributeAt(picture, 80, 26), 0x70);

  const PortStatus port{1, "/dev/ttyS0", PortState::kOpen, {}};
  EXPECT_EQ(PanelTitle(PortStatus{}, std::nullopt), "type7402");
  EXPECT_EQ(PanelTitle(port, std::nullopt), "type7402 COM1");
  OperationProgress progress{"Writing Country Data", 1, 4, 142, 568, 0, 0};
  EXPECT_EQ(PanelTitle(port, progress), "type7402 COM1 Writing Country Data 75%");
}

}  // namespace
}  // namespace type7402
