#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu_compiler.h"
#include "platform/key_code.h"
#include "source_reader.h"
#include "ui/forms/char_class.h"

namespace type7402::datatool {

// The menu whose items open the edit forms.
inline constexpr std::uint16_t kEditMenu = 3;

// One line of the edit-field source, checked:
//   form NUMBER
//   field NO ROW COL AREA OFFSET CLASS LENGTH KEY "LABEL" [nozone]
struct FieldEntry {
  int line = 0;
  std::uint8_t formNo = 0;
  std::uint8_t fieldNo = 0;
  std::uint16_t row = 0;  // 0: not shown
  std::uint16_t col = 0;
  std::uint8_t areaKind = 0;
  std::uint16_t areaOffset = 0;  // as the program's record holds it
  CharClass charClass;
  std::uint8_t length = 0;
  KeyCode key{};
  bool noZone = false;
  std::string label;  // code page 437
};

struct FieldSource {
  std::vector<FieldEntry> fields;  // in source order
};

// Reads and checks an edit-field source against the checked menu. Refused,
// with the line: syntax errors; fields outside a form; forms that are not
// items of the edit menu, or given twice; edit-menu items without a form;
// classes other than the fourteen; offsets or lengths whose stored bytes
// leave the area; labels over 20 characters; shown fields past the form
// window (col + label + length > 74, row > 23) or overlapping on screen;
// field numbers used twice in a form, or shown fields not numbered 1..N;
// zoned fields whose key is used twice in the form, is a menu shortcut, a
// key the form moves or edits with, or a character that can be typed.
std::optional<SourceError> ParseFieldSource(std::string_view path, const MenuSource& menu,
                                            FieldSource& fields);

// The edit-field file: one 76-byte record per field, in source order.
std::vector<std::uint8_t> EncodeFieldFile(const FieldSource& fields);

// "fields SOURCE MENU_SOURCE OUTPUT": compiles the field source against the
// menu source; the exit status.
int RunFieldsCommand(std::span<const std::string_view> arguments);

}  // namespace type7402::datatool
