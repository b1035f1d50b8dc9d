#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/forms/edit_field.h"
#include "ui/input/hot_zone.h"
#include "ui/input/input_device.h"
#include "ui/menu/menu_controller.h"
#include "ui/screen/text_window.h"

namespace type7402 {

// The edit-form layer of the application object: the field list read from
// the edit-field file and the state of the form on screen. The forms edit
// the memory areas in place through the fields' bound bytes. A form shows
// the menu's current item and hands every key to the menu first, so a
// shortcut ends it.
class EditorController {
 public:
  explicit EditorController(MenuController& menuController);
  EditorController(const EditorController&) = delete;
  EditorController& operator=(const EditorController&) = delete;

  // Reads the edit-field file once: 0 loaded, 99 already loaded, 13 too many
  // records, otherwise the I/O error code (2 no such file, 100 the file ends
  // inside a record); `failure` as for the free LoadFieldList.
  std::uint16_t LoadFieldList(std::string_view fileName, CallResult* failure = nullptr);
  // Binds every field to its bytes in the memory areas, which must not move
  // for the rest of the run.
  void BindFields(const FieldAreas& areas);

  // Runs the form of the current edit-menu item until the selection changes
  // (a menu shortcut) or Esc ends it (currentField 0). A form without a shown
  // field, or whose current field cannot be found, ends at once.
  void EditForm();

  // The steps of the form.
  void OpenForm();
  void CloseForm();
  void DrawFields();
  void AddFieldZones(ZoneList& zones, bool fresh);
  bool SelectFieldByKey(std::uint8_t character, std::uint8_t scan);
  FieldDef* FindCurrentField();
  // `formStart`: the form's first read, the one read that never waits for a
  // held button.
  void EditField(FieldDef* field, const ZoneList& zones, bool formStart);
  void PrevField(const FieldDef& leaving);
  void NextField(const FieldDef& leaving);

  std::uint16_t currentField = 0;  // 0 ends the form
  std::uint16_t fieldCount = 0;    // shown fields of the open form
  FieldList fieldHead;
  FieldList selectableHead;  // copies of the zoned fields of the open form, unbound
  WindowFrame formWindow;
  MenuController& menu;
  InputDevice& input;

 private:
  // The field being edited, the cursor in it and its two attributes.
  struct FieldCursor {
    FieldDef& field;
    int p = 0;
    int last = 0;
    std::uint8_t normal = 0;
    std::uint8_t highlight = 0;
  };
  // The keys of a field: true when they left it. Backspace only moves.
  bool FieldExtendedKey(FieldCursor& cursor, std::uint8_t scan);
  bool FieldCharacterKey(FieldCursor& cursor, std::uint8_t character);
  bool TypeIntoField(FieldCursor& cursor, std::uint8_t upper);
  // Hides the pointer and redraws the field being left in the normal colour.
  void LeaveField(const FieldDef& leaving);
  // The forms are drawn on the menu's screen.
  VideoMemory& Video() const { return *menu.TheScreen().video; }

  bool formWindowOpen = false;
};

}  // namespace type7402
