/*
 * Runs an edit form, from the window for the current menu item to the key loop that changes the
 * fields' bytes. EditForm drives it: it opens the window, draws the fields, collects the mouse
 * zones and shortcut keys, then calls EditField once per visit to a field. currentField passes
 * control between them: a key handler sets the next number and returns true, EditForm looks that
 * field up, and 0 ends the form. Typed characters are stored at once, so Esc leaves the form
 * without undoing them.
 */
#include "ui/forms/edit_form.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/base/national_upcase.h"
#include "platform/key_code.h"
#include "ui/forms/editor_controller.h"
#include "ui/input/input_device.h"
#include "ui/screen/screen.h"
#include "ui/screen/text_window.h"

namespace type7402 {
namespace {

constexpr std::uint8_t kCharBell = 7;
// Typed characters the form takes.
constexpr std::uint8_t kFirstTyped = 32;
// One below kUnknownValueChar, so the sign for an unknown value can't be typed.
constexpr std::uint8_t kLastTyped = 167;

// Writes text at (col, row) of the current text window, cell by cell, in the
// current attribute. What would fall outside the window, or into its last
// column, is dropped: a damaged field can then neither wrap nor scroll the
// form, and a label byte is always a glyph, never a control code.
void PutText(VideoMemory& video, int col, int row, std::string_view text) {
  const int width = video.WindowX2() - video.WindowX1() + 1;
  const int height = video.WindowY2() - video.WindowY1() + 1;
  if (row < 1 || row > height || col < 1) return;
  int column = col;
  for (const char c : text) {
    if (column >= width) break;
    // Window positions count from 1, so (1, 1) is the cell at WindowX1, WindowY1.
    video.CellAt(video.WindowX1() + column - 1, video.WindowY1() + row - 1) =
        Cell{static_cast<std::uint8_t>(c), video.TextAttr()};
    ++column;
  }
  video.GotoXY(std::min(column, width), row);
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Text of blanks alone must end here: with no position found, the substr below would throw.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool OnForm(const FieldDef& field, std::uint16_t form) {
  return field.formNo == form && field.row != 0;
}

}  // namespace

// A label of 4 characters at column 5 fills columns 5 to 8, and the value starts at 5 + 4 + 2 =
// 11.
int ValueColumn(const FieldDef& field) {
  return field.col + static_cast<int>(field.label.size()) + 2;
}

void DrawLabel(VideoMemory& video, const FieldDef& field) {
  PutText(video, field.col, field.row, field.label);
}

void DrawValue(VideoMemory& video, const FieldDef& field) {
  if (field.data.empty()) return;
  std::string text;
  switch (CodingOf(field.charClass)) {
    case ClassCoding::kHexByte:
    case ClassCoding::kHexWord:
      for (const std::uint8_t byte : field.data) {
        // The high nibble comes first, in the same order as StoreChar fills them, so byte 0x3F
        // shows as "3F".
        text += static_cast<char>(PhoneToScreen(byte >> 4, field.charClass));
        text += static_cast<char>(PhoneToScreen(byte & 0x0F, field.charClass));
      }
      break;
    case ClassCoding::kUnknown:
    case ClassCoding::kDigit:
    case ClassCoding::kYesNo:
    case ClassCoding::kNoYes:
    case ClassCoding::kYesNoBit:
    case ClassCoding::kAB:
    case ClassCoding::kText:
      for (const std::uint8_t byte : field.data) {
        text += static_cast<char>(PhoneToScreen(byte, field.charClass));
      }
      break;
  }
  PutText(video, ValueColumn(field), field.row, text);
}

std::uint8_t HighlightAttr(bool monoMode, std::uint8_t normalAttr) {
  // Flips just the three background bits: 0x6F becomes 0x1F, with the same foreground.
  return monoMode ? kMonoHighlightAttr : static_cast<std::uint8_t>(normalAttr ^ 0x70);
}

void EditorController::OpenForm() {
  currentField = 1;
  fieldCount = 0;
  int widest = 0;
  int lowest = 0;
  for (const FieldDef& field : fieldHead) {
    if (!OnForm(field, menu.CurrentItem())) continue;
    widest = std::max(widest, field.col + static_cast<int>(field.label.size()) + field.length);
    lowest = std::max(lowest, static_cast<int>(field.row));
    // PrevField and NextField wrap between 1 and this count, so the shown fields of a form need
    // the numbers 1 to n without gaps.
    ++fieldCount;
  }
  // OnForm refuses row 0, so a lowest row of 0 means that no field was found. formWindowOpen then
  // stays unset, which is what EditForm tests.
  if (lowest == 0) return;
  // A form too large for the screen gets the largest window; what does not
  // fit in it is not drawn.
  widest = std::min(widest, kFormMaxWidth);
  lowest = std::min(lowest, kFormMaxHeight);
  // A form 40 wide and 10 high gets x 18 to 62 and y 7 to 18; the largest, 74 by 23, gets x 1 to
  // 79 and y 1 to 25. The limits above must come first: a width of 78 would give x1 = -1, which
  // the cast turns into 255.
  formWindow.x1 = static_cast<std::uint8_t>((76 - widest) / 2);
  formWindow.y1 = static_cast<std::uint8_t>((25 - lowest) / 2);
  formWindow.x2 = static_cast<std::uint8_t>(formWindow.x1 + widest + 4);
  formWindow.y2 = static_cast<std::uint8_t>(formWindow.y1 + lowest + 1);
  formWindow.title = " " + Trimmed(menu.SelectedItemText()) + " ";
  formWindow.frameColor = kFormFrameColor;
  formWindow.titleColor = kFormTitleColor;
  formWindow.textColor = kFormTextColor;
  formWindow.backColor = kFormBackColor;
  OpenWindow(menu.TheScreen(), formWindow);
  formWindowOpen = true;
}

void EditorController::CloseForm() {
  if (!formWindowOpen) return;
  CloseWindow(menu.TheScreen(), formWindow);
  formWindowOpen = false;
}

// Needs the form's window to be open already, since the fields' columns and rows count from the
// current text window.
void EditorController::DrawFields() {
  VideoMemory& video = Video();
  video.SetTextAttr(ColorAttr(formWindow.textColor, formWindow.backColor));
  for (const FieldDef& field : fieldHead) {
    if (!OnForm(field, menu.CurrentItem())) continue;
    DrawLabel(video, field);
    DrawValue(video, field);
  }
}

void EditorController::AddFieldZones(ZoneList& zones, bool fresh) {
  // With `fresh` false the field zones are added to those already in the list; EditForm does this
  // to keep the menu's zones.
  if (fresh) zones.InitZones();
  for (const FieldDef& field : fieldHead) {
    // A field with noZone set gets no shortcut key either, as it stays out of selectableHead, but
    // PrevField and NextField still reach it.
    if (!OnForm(field, menu.CurrentItem()) || field.noZone != 0) continue;
    // Zones use screen positions: form column 1 is screen column x1 + 1, and rows work the same
    // way from y1. A value of length 8 starting at 30 ends at 37.
    const int first = formWindow.x1 + ValueColumn(field);
    zones.AddZone(HotZone{static_cast<std::uint16_t>(first),
                          static_cast<std::uint16_t>(formWindow.y1 + field.row),
                          static_cast<std::uint16_t>(first + field.length - 1),
                          static_cast<std::uint16_t>(formWindow.y1 + field.row),
                          KeyCode{field.keyChar, field.keyScan}});
    FieldDef copy = field;
    // The copies serve only to match keys, so they give up their view of the stored bytes.
    copy.data = {};
    selectableHead.push_front(std::move(copy));
  }
}

// Both codes of the key must match. Choosing the field that is already current returns true but
// changes nothing, so EditField compares currentField instead of using the result.
bool EditorController::SelectFieldByKey(std::uint8_t character, std::uint8_t scan) {
  for (const FieldDef& field : selectableHead) {
    if (field.formNo == menu.CurrentItem() && field.keyChar == character && field.keyScan == scan) {
      currentField = field.fieldNo;
      return true;
    }
  }
  return false;
}

// With duplicate numbers the first match wins, which is the record nearest the end of the file
// because loading reverses the order.
FieldDef* EditorController::FindCurrentField() {
  // Only shown fields: a field without a row has no place to be edited in.
  for (FieldDef& field : fieldHead) {
    if (OnForm(field, menu.CurrentItem()) && field.fieldNo == currentField) return &field;
  }
  return nullptr;
}

// Redraws the value in the normal colours to remove the highlight. The pointer is hidden before
// the cells change, and EditField shows it again for the next field.
void EditorController::LeaveField(const FieldDef& leaving) {
  input.HidePointer();
  Video().SetTextAttr(ColorAttr(formWindow.textColor, formWindow.backColor));
  DrawValue(Video(), leaving);
}

void EditorController::PrevField(const FieldDef& leaving) {
  // From field 1 this wraps to the last one. LeaveField works on the field passed in, so changing
  // the number first does no harm.
  currentField = currentField > 1 ? static_cast<std::uint16_t>(currentField - 1) : fieldCount;
  LeaveField(leaving);
}

void EditorController::NextField(const FieldDef& leaving) {
  currentField = currentField < fieldCount ? static_cast<std::uint16_t>(currentField + 1) : 1;
  LeaveField(leaving);
}

// Returns true once the field has been left, and EditField must then return too, since
// currentField already names another field. Moving left from the first position opens the previous
// field at its start, not its end, because each visit begins with a new cursor at 0.
bool EditorController::FieldExtendedKey(FieldCursor& cursor, std::uint8_t scan) {
  switch (scan) {
    case kScanHome:
      cursor.p = 0;
      return false;
    case kScanEnd:
      cursor.p = cursor.last;
      return false;
    case kScanLeft:
      if (cursor.p > 0) {
        --cursor.p;
        return false;
      }
      PrevField(cursor.field);
      return true;
    case kScanRight:
      if (cursor.p < cursor.last) {
        ++cursor.p;
        return false;
      }
      NextField(cursor.field);
      return true;
    case kScanUp:
    case kScanPageUp:
    case kScanShiftTab:
      PrevField(cursor.field);
      return true;
    case kScanDown:
    case kScanPageDown:
      NextField(cursor.field);
      return true;
    default:
      return false;
  }
}

bool EditorController::FieldCharacterKey(FieldCursor& cursor, std::uint8_t character) {
  switch (character) {
    case kCharBackspace:
      // Moves only: a field's bytes are never erased.
      if (cursor.p > 0) {
        --cursor.p;
        return false;
      }
      PrevField(cursor.field);
      return true;
    case kCharTab:
    case kCharEnter:
      NextField(cursor.field);
      return true;
    case kCharEsc:
      // No lookup follows: 0 makes the loop in EditForm stop.
      currentField = 0;
      LeaveField(cursor.field);
      return true;
    default:
      break;
  }
  if (character < kFirstTyped || character > kLastTyped) return false;
  // Upper case comes before the class test, because the fourteen classes contain no lower-case
  // letters.
  return TypeIntoField(cursor, AsciiUpCase(character));
}

bool EditorController::TypeIntoField(FieldCursor& cursor, std::uint8_t upper) {
  VideoMemory& video = Video();
  FieldDef& field = cursor.field;
  // Must come before StoreChar, which would turn a character that doesn't fit into some value and
  // store it. A refused character moves nothing.
  if (!field.charClass.Contains(upper)) {
    video.WriteChar(kCharBell);
    return false;
  }
  StoreChar(static_cast<std::size_t>(cursor.p), upper, field);
  input.HidePointer();
  video.SetTextAttr(cursor.highlight);
  // Rewrites one cell only. This works for packed classes too, since a position there is one digit
  // and so one column.
  PutText(video, ValueColumn(field) + cursor.p, field.row,
          std::string(1, static_cast<char>(upper)));
  video.SetTextAttr(cursor.normal);
  input.ShowPointer();
  // Typing at the last position moves on by itself: in a field of length 3, the character at
  // position 2 leads to the next field.
  if (cursor.p < cursor.last) {
    ++cursor.p;
    return false;
  }
  NextField(field);
  return true;
}

void EditorController::EditField(FieldDef* field, const ZoneList& zones, bool formStart) {
  if (field == nullptr) return;
  VideoMemory& video = Video();
  const std::uint8_t normal = ColorAttr(formWindow.textColor, formWindow.backColor);
  // The cursor runs from 0 to length - 1; the max keeps the last position at 0 when the length is
  // 0.
  FieldCursor cursor{*field, 0, std::max(0, field->length - 1), normal,
                     HighlightAttr(menu.TheScreen().monoMode, normal)};

  video.SetTextAttr(cursor.highlight);
  DrawValue(video, *field);
  video.SetTextAttr(normal);
  input.ShowPointer();
  // Remembered because SelectFieldByKey may change currentField below, and the difference is how a
  // jump to another field is noticed.
  const std::uint16_t editing = currentField;
  for (bool first = formStart;; first = false) {
    // A held button delivers its zone's key at every read, also the first
    // read of the next field: a zone whose key re-enters the field (the
    // form's own shortcut) or keeps it would otherwise spin the form until
    // the release, so every read but the form's first waits while it is held.
    if (!first && input.ButtonDown()) input.IdleWait();
    video.GotoXY(ValueColumn(*field) + cursor.p, field->row);
    auto [character, scan] = input.WaitInput(zones);
    SelectFieldByKey(character, scan);
    // MenuKey stands first so that it sees the key even when the key has just selected another
    // field. This path bypasses PrevField and NextField, so it has to take the highlight off
    // itself.
    if (menu.MenuKey(character, scan, false) || currentField != editing) {
      LeaveField(*field);
      return;
    }
    bool left = false;
    // Character 0 marks an extended key known by its scan code. Handling it as a character would
    // lose it, as 0 is below kFirstTyped.
    if (character == 0) {
      left = FieldExtendedKey(cursor, scan);
    } else if (scan == 0) {  // not a zone's pair or anything else with both codes
      left = FieldCharacterKey(cursor, character);
    }
    if (left) return;
  }
}

void EditorController::EditForm() {
  selectableHead.clear();
  // Kept to notice when a menu key has moved to another menu or item, which must end this form.
  const std::uint16_t menuNumber = menu.CurrentMenu();
  const std::uint16_t item = menu.CurrentItem();
  input.CursorOff();
  OpenForm();
  if (!formWindowOpen) {
    // Nothing to edit: the form ends at once and the caller shows the menu.
    currentField = 0;
    // The cursor was switched off above, so this early return has to switch it on again.
    input.CursorOn();
    return;
  }
  DrawFields();
  input.CursorOn();
  ZoneList zones;
  // Menu and field zones share one list, so that a click on the menu still works while a field is
  // being edited.
  menu.BuildMenuZones(zones, true);
  AddFieldZones(zones, false);
  bool formStart = true;
  do {
    FieldDef* field = FindCurrentField();
    // Reached when a number has no shown field, for example 2 on a form that has only fields 1 and
    // 3. Setting 0 makes this end look the same as Esc.
    if (field == nullptr) {
      currentField = 0;
      break;
    }
    EditField(field, zones, formStart);
    // Esc leaves currentField at 0, while a change of menu or item ends the loop with the number
    // as it was. If MenuKey took the key but both stayed the same, the field is opened again from
    // position 0.
    formStart = false;
  } while (menu.CurrentMenu() == menuNumber && menu.CurrentItem() == item && currentField != 0);
  zones.DoneZones();
  CloseForm();
  selectableHead.clear();
}

}  // namespace type7402
