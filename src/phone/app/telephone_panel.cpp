#include "phone/app/telephone_panel.h"

#include <array>
#include <bit>
#include <string_view>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"
#include "platform/input/key_names.h"

namespace type7402 {
namespace {

constexpr std::uint8_t kStatusAttribute = 0x70;  // black on light grey
// Dark lamps as dots in the text's own grey: no attribute change around them.
constexpr std::uint8_t kDarkAttribute = kPanelAttribute;
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr int kFrameRight = 34;
constexpr int kIndicatorColumn = 36;
constexpr char32_t kDarkGlyph = U'\u00B7';  // ·

constexpr std::size_t kIndicatorCount = 12;  // the rest are the four extra lamps
constexpr std::array<std::string_view, kLampCount> kIndicatorNames = {
    "I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "I9", "I10", "I11", "I12", "R", "Y1", "G", "Y2",
};

// A line's attribute on the panel: the model's blinking on light grey.
std::uint8_t LineAttribute(std::uint16_t modelAttr) {
  return static_cast<std::uint8_t>(kPanelAttribute | (modelAttr & kBlinkBit));
}

constexpr int kLine1Row = kPanelFirstRow + 2;
constexpr int kLine2Row = kPanelFirstRow + 3;
constexpr int kLineColumn = 2;

// Where each lamp's name begins: I1..I12 on row 28, the other four on row 29.
struct LampPlace {
  int column;
  int row;
};
constexpr std::array<LampPlace, kLampCount> LampPlaces() {
  std::array<LampPlace, kLampCount> places{};
  int column = kIndicatorColumn;
  int row = kLine1Row;
  for (std::size_t i = 0; i < kLampCount; ++i) {
    if (i == kIndicatorCount) {
      column = kIndicatorColumn;
      row = kLine2Row;
    }
    places[i] = LampPlace{column, row};
    column += static_cast<int>(kIndicatorNames[i].size()) + 1;
  }
  return places;
}
constexpr std::array<LampPlace, kLampCount> kLampPlaces = LampPlaces();
static_assert(kLampPlaces[kIndicatorCount - 1].column + 2 <= kScreenColumns);

template <std::size_t N>
void DrawLineCells(PanelPicture& picture, int row, const std::array<std::uint8_t, N>& line,
                   std::uint16_t modelAttr, std::uint32_t cells) {
  const std::uint8_t attribute = LineAttribute(modelAttr);
  if constexpr (N < 32) cells &= (1u << N) - 1;
  for (; cells != 0; cells &= cells - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(cells));
    picture.Set(kLineColumn + static_cast<int>(i), row,
                PanelCell{Cp437ToUnicode(line[i]), attribute});
  }
}

void DrawLamp(const DisplayState& display, std::size_t lamp, PanelPicture& picture) {
  const std::uint16_t attr = lamp < display.indicatorAttr.size()
                                 ? display.indicatorAttr[lamp]
                                 : display.extraAttr[lamp - display.indicatorAttr.size()];
  int column = kLampPlaces[lamp].column;
  for (const char c : kIndicatorNames[lamp]) {
    picture.Set(column++, kLampPlaces[lamp].row,
                attr == 0 ? PanelCell{kDarkGlyph, kDarkAttribute}
                          : PanelCell{static_cast<char32_t>(c), static_cast<std::uint8_t>(attr)});
  }
}

void DrawFrame(PanelPicture& picture) {
  const int top = kPanelFirstRow + 1;
  const int bottom = kPanelFirstRow + 4;
  for (int column = 2; column < kFrameRight; ++column) {
    picture.Set(column, top, PanelCell{U'─', kPanelAttribute});
    picture.Set(column, bottom, PanelCell{U'─', kPanelAttribute});
  }
  picture.Set(1, top, PanelCell{U'┌', kPanelAttribute});
  picture.Set(kFrameRight, top, PanelCell{U'┐', kPanelAttribute});
  picture.Set(1, bottom, PanelCell{U'└', kPanelAttribute});
  picture.Set(kFrameRight, bottom, PanelCell{U'┘', kPanelAttribute});
  for (int row = top + 1; row < bottom; ++row) {
    picture.Set(1, row, PanelCell{U'│', kPanelAttribute});
    picture.Set(kFrameRight, row, PanelCell{U'│', kPanelAttribute});
  }
}

}  // namespace

void DrawDisplay(const DisplayState& display, PanelPicture& picture) {
  for (int row = kPanelFirstRow + 1; row < kPanelFirstRow + kPanelRows; ++row) {
    for (int column = 1; column <= picture.Columns(); ++column) {
      picture.Set(column, row, PanelCell{});
    }
  }
  DrawFrame(picture);
  DrawLineCells(picture, kLine1Row, display.line1, display.line1Attr, ~0u);
  DrawLineCells(picture, kLine2Row, display.line2, display.line2Attr, ~0u);
  for (std::size_t lamp = 0; lamp < kLampCount; ++lamp) DrawLamp(display, lamp, picture);
}

void DrawDisplayChanges(const DisplayState& display, const DisplayChanges& changes,
                        PanelPicture& picture) {
  DrawLineCells(picture, kLine1Row, display.line1, display.line1Attr, changes.line1);
  DrawLineCells(picture, kLine2Row, display.line2, display.line2Attr, changes.line2);
  for (unsigned lamps = changes.lamps; lamps != 0; lamps &= lamps - 1) {
    DrawLamp(display, static_cast<std::size_t>(std::countr_zero(lamps)), picture);
  }
}

void DrawStatus(std::string_view utf8, PanelPicture& picture) {
  int column = 1;
  for (; !utf8.empty() && column <= picture.Columns(); ++column) {
    const Utf8Character decoded = DecodeUtf8(utf8);
    picture.Set(column, kPanelFirstRow, PanelCell{decoded.character, kStatusAttribute});
    utf8.remove_prefix(decoded.length);
  }
  for (; column <= picture.Columns(); ++column) {
    picture.Set(column, kPanelFirstRow, PanelCell{U' ', kStatusAttribute});
  }
}

std::string PanelTitle(const PortStatus& port, const std::optional<OperationProgress>& progress) {
  std::string title = "type7402";
  if (port.number != 0) title += " COM" + std::to_string(port.number);
  if (progress) title += " " + progress->caption + " " + std::to_string(progress->Percent()) + "%";
  return title;
}

// Inline: every frame's question to the panel asks it.
inline bool TelephonePanel::Modified() {
  const std::pair<std::uint64_t, std::uint64_t> now{
      screen.video != nullptr ? screen.video->Generation() : 0, status.Generation()};
  if (modifiedAt != now) {
    modified = facts.Modified();
    textsBlank = !facts.TextsHeld();
    modifiedAt = now;
  }
  return modified;
}

// Inline: every frame's question to the panel asks it.
inline TelephonePanel::StatusFacts TelephonePanel::Facts() {
  // Modified() finds textsBlank again: it goes first.
  const bool memoryModified = Modified();
  return StatusFacts{status.Generation(), facts.ChosenPortState(), memoryModified, textsBlank,
                     menu.MarkedItem()};
}

bool TelephonePanel::Changed(int rows) {
  // With the display's rows shown, a changed display decides alone; of the
  // status line's facts the cheapest go first.
  if (rows >= kPanelRows && display.Changes().Any()) return true;
  if (!statusComposed || statusComposed->status != status.Generation() ||
      statusComposed->marked != menu.MarkedItem()) {
    return true;
  }
  const bool memoryModified = Modified();
  if (statusComposed->modified != memoryModified || statusComposed->textsBlank != textsBlank ||
      !(statusComposed->port == facts.ChosenPortState())) {
    return true;
  }
  return false;
}

void TelephonePanel::Compose(PanelPicture& picture, int rows, bool whole) {
  const StatusFacts now = Facts();
  const bool statusMoved = statusComposed != now || statusWidth != picture.Columns();
  if (statusMoved) {
    std::string menuKey;
    if (const MenuItem* marked = menu.MarkedItem(); marked != nullptr) {
      menuKey = KeyName(KeyCode{marked->keyChar, marked->keyScan});
    }
    const PortStatus port = facts.Port();
    statusText = status.Text(port, menuKey, facts.Modified(), !facts.TextsHeld(),
                             static_cast<std::size_t>(picture.Columns()));
    picture.title = PanelTitle(port, status.Progress());
    statusComposed = now;
    statusWidth = picture.Columns();
  }
  if (rows >= kPanelStatusRows && (statusMoved || whole)) DrawStatus(statusText, picture);
  if (rows >= kPanelRows) {
    if (whole) {
      DrawDisplay(display.State(), picture);
    } else {
      DrawDisplayChanges(display.State(), display.Changes(), picture);
    }
  }
  // Without the rows for it the display is drawn whole once it has them.
  display.TakeChanges();
}

}  // namespace type7402
