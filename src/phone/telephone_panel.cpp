/*
 * Draws the telephone's display, its indicator lamps and a status line into a picture of character
 * cells, and makes up the title. Generation folds the state behind the picture into one number and
 * stores the status line's share of it. Compose relies on that stored share, so Generation has to
 * be called first; it rebuilds the status line only when the share has changed, and draws the
 * display whenever there are rows for it.
 */
#include "phone/telephone_panel.h"

#include <array>
#include <string_view>

#include "phone/service_app.h"
#include "platform/cp437.h"
#include "platform/key_names.h"

namespace type7402 {
namespace {

constexpr std::uint8_t kStatusAttribute = 0x70;  // black on light grey
constexpr std::uint8_t kFrameAttribute = 0x07;
// Dark lamps as dots in the text's own grey: no attribute change around them.
constexpr std::uint8_t kDarkAttribute = 0x07;
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr int kFrameRight = 34;
constexpr int kIndicatorColumn = 36;
constexpr char32_t kDarkGlyph = U'\u00B7';  // ·

constexpr std::array<std::string_view, 16> kIndicatorNames = {
    "I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "I9", "I10", "I11", "I12", "R", "Y1", "G", "Y2",
};

// Turns a screen position into indexes: columns count from 1, rows from kPanelFirstRow. Callers
// must stay inside the picture.
PanelCell& At(PanelPicture& picture, int column, int row) {
  return picture
      .rows[static_cast<std::size_t>(row - kPanelFirstRow)][static_cast<std::size_t>(column - 1)];
}

// A line's attribute on the panel: the model's blinking on light grey.
std::uint8_t LineAttribute(std::uint16_t modelAttr) {
  return static_cast<std::uint8_t>(kFrameAttribute | (modelAttr & kBlinkBit));
}

// The text starts in column 2, just inside the frame; up to 32 characters fit before its right
// edge in column 34.
template <std::size_t N>
void DrawLine(PanelPicture& picture, int row, const std::array<std::uint8_t, N>& line,
              std::uint16_t modelAttr) {
  for (std::size_t i = 0; i < N; ++i) {
    At(picture, 2 + static_cast<int>(i), row) =
        PanelCell{Cp437ToUnicode(line[i]), LineAttribute(modelAttr)};
  }
}

// The corners are set after the horizontal edges and the sides run only between them. That leaves
// two rows inside, which DrawDisplay fills with the two text lines.
void DrawFrame(PanelPicture& picture) {
  const int top = kPanelFirstRow + 1;
  const int bottom = kPanelFirstRow + 4;
  for (int column = 2; column < kFrameRight; ++column) {
    At(picture, column, top) = PanelCell{U'─', kFrameAttribute};
    At(picture, column, bottom) = PanelCell{U'─', kFrameAttribute};
  }
  At(picture, 1, top) = PanelCell{U'┌', kFrameAttribute};
  At(picture, kFrameRight, top) = PanelCell{U'┐', kFrameAttribute};
  At(picture, 1, bottom) = PanelCell{U'└', kFrameAttribute};
  At(picture, kFrameRight, bottom) = PanelCell{U'┘', kFrameAttribute};
  for (int row = top + 1; row < bottom; ++row) {
    At(picture, 1, row) = PanelCell{U'│', kFrameAttribute};
    At(picture, kFrameRight, row) = PanelCell{U'│', kFrameAttribute};
  }
}

void DrawIndicators(const DisplayState& display, PanelPicture& picture) {
  int column = kIndicatorColumn;
  int row = kPanelFirstRow + 2;
  for (std::size_t i = 0; i < kIndicatorNames.size(); ++i) {
    const std::string_view name = kIndicatorNames[i];
    // A name is not split: if its last character would pass the screen's edge, it moves to the
    // next row. The 1 is taken off because the name's first character uses the current column, so
    // a two-letter name may still start in the last column but one.
    if (column + static_cast<int>(name.size()) - 1 > kScreenColumns) {
      column = kIndicatorColumn;
      ++row;
    }
    // The names run on across both arrays: once indicatorAttr is used up, the rest take extraAttr
    // from its start. Together the arrays must cover all 16 names.
    const std::uint16_t attr = i < display.indicatorAttr.size()
                                   ? display.indicatorAttr[i]
                                   : display.extraAttr[i - display.indicatorAttr.size()];
    for (const char c : name) {
      // A dark lamp gets one dot for each character of its name, so the other lamps keep their
      // places when one goes on or off.
      At(picture, column++, row) =
          attr == 0 ? PanelCell{kDarkGlyph, kDarkAttribute}
                    : PanelCell{static_cast<char32_t>(c), static_cast<std::uint8_t>(attr)};
    }
    ++column;
  }
}

}  // namespace

// Clears each row below the status line before drawing, so nothing from an earlier picture is
// left; row 0 belongs to DrawStatus.
void DrawDisplay(const DisplayState& display, PanelPicture& picture) {
  for (int row = kPanelFirstRow + 1; row < kPanelFirstRow + kPanelRows; ++row) {
    picture.rows[static_cast<std::size_t>(row - kPanelFirstRow)].fill(PanelCell{});
  }
  DrawFrame(picture);
  DrawLine(picture, kPanelFirstRow + 2, display.line1, display.line1Attr);
  DrawLine(picture, kPanelFirstRow + 3, display.line2, display.line2Attr);
  DrawIndicators(display, picture);
}

// Columns count decoded characters, not bytes, so a character of several bytes takes one cell.
// Text beyond the row's width is dropped, and a shorter text leaves the rest of the row in the
// status colour.
void DrawStatus(std::string_view utf8, PanelPicture& picture) {
  PanelRow& row = picture.rows[0];
  row.fill(PanelCell{U' ', kStatusAttribute});
  Utf8Decoder decoder;
  std::size_t column = 0;
  for (const char c : utf8) {
    if (column >= row.size()) break;
    char32_t character = 0;
    bool reuse = false;
    if (decoder.Feed(static_cast<std::uint8_t>(c), character, reuse) ==
        Utf8Decoder::Result::kDone) {
      row[column++] = PanelCell{character, kStatusAttribute};
    }
  }
}

// Port 2 and a caption "Reading" at 40 percent give "type7402 COM2 Reading 40%". Port number 0
// leaves the COM part out, and without an operation the title ends there.
std::string PanelTitle(const PortStatus& port, const std::optional<OperationProgress>& progress) {
  std::string title = "type7402";
  if (port.number != 0) title += " COM" + std::to_string(port.number);
  if (progress) title += " " + progress->caption + " " + std::to_string(progress->Percent()) + "%";
  return title;
}

namespace {

// Multiplying after each XOR makes the result depend on the order of the values too; the product
// wraps, which is well defined for unsigned numbers.
std::uint64_t Fold(std::uint64_t folded, std::uint64_t value) {
  return (folded ^ value) * 0x100000001B3ull;
}

}  // namespace

// Has to fold in whatever the status text and title are made from; a source left out here would
// leave a stale line on the panel when it changes.
std::uint64_t TelephonePanel::StatusGeneration() const {
  const MenuController& menu = app.Menu();
  std::uint64_t folded = 0;
  folded = Fold(folded, app.Status().Generation());
  folded = Fold(folded, app.ChosenPort());
  folded = Fold(folded, static_cast<std::uint64_t>(app.CurrentPortState()));
  // Packs both flags into one value from 0 to 3: bit 0 for modified, bit 1 for texts not loaded.
  folded = Fold(folded, (app.Modified() ? 1 : 0) | (app.TextsLoaded() ? 0 : 2));
  // The address stands for the marked item, so moving the mark changes the result; no marked item
  // counts as a value of its own.
  return Fold(folded, reinterpret_cast<std::uintptr_t>(menu.MarkedItem()));
}

// The display's generation goes into the returned number but not into the stored one, so new
// display content does not make Compose build the status text again.
std::uint64_t TelephonePanel::Generation() {
  statusGeneration = StatusGeneration();
  return Fold(statusGeneration, app.Link().Display().Generation());
}

void TelephonePanel::Compose(PanelPicture& picture, int rows) {
  // The renderer asks for the generation just before; the status line's part
  // of it is not worked out again.
  const std::uint64_t generation = statusGeneration;
  if (statusComposed != generation) {
    std::string menuKey;
    const MenuController& menu = app.Menu();
    // With no item marked, menuKey stays empty and is passed on like that.
    if (const MenuItem* marked = menu.MarkedItem(); marked != nullptr) {
      menuKey = KeyName(KeyCode{marked->keyChar, marked->keyScan});
    }
    const PortStatus port = app.Port();
    DrawStatus(app.Status().Text(port, menuKey, app.Modified(), !app.TextsLoaded()), status);
    status.title = PanelTitle(port, app.Status().Progress());
    // Remembers which state the kept line shows, so later calls skip the work until Generation
    // stores a different value.
    statusComposed = generation;
  }
  if (picture.title != status.title) picture.title = status.title;
  // Copied on each call, even when the status line was not rebuilt, so a picture that has not been
  // filled before gets it too.
  if (rows >= kPanelStatusRows) picture.rows[0] = status.rows[0];
  // Without the rows for it the display is not drawn for each byte it gets.
  if (rows >= kPanelRows) DrawDisplay(app.Link().Display().State(), picture);
}

}  // namespace type7402
