/*
 * Compiles a text source of form and field records into a binary field file, stopping at the first
 * record that breaks a rule. RunFieldsCommand parses the menu source first, because forms are
 * compared with the edit menu and field keys with the menu's shortcuts. ParseFieldSource then
 * feeds the lines in order to one FieldChecker, which remembers the form being filled, appends
 * accepted fields to the FieldSource and needs a closing Finish for the last form. EncodeFieldFile
 * packs those fields into fixed-size records without checking them again, so it relies on the
 * checker's limits.
 */
#include "edit_field_compiler.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "platform/input/key_names.h"
#include "tool_command.h"
#include "ui/forms/edit_field.h"

namespace type7402::datatool {

namespace {

constexpr int kMaxFormWidth = 74;   // col + label + length
constexpr int kMaxFormHeight = 23;  // rows inside the form window
constexpr std::uint16_t kCustomerDataBytes = 77;
constexpr std::uint16_t kCountryRecordBytes = 138;  // byte 0 the slot index
constexpr std::uint16_t kAlternativeTextsBytes = 720;
constexpr int kCountryRecords = 8;

// The first byte of the key pair given to zoned fields without a shortcut of
// their own; the field number is the second. No key produces such a pair.
constexpr std::uint8_t kClickOnlyChar = 255;

// Ties the word in the CLASS column to a character class. A class added to kClasses also needs a
// larger array size, and the refusal in Class spells out "fourteen".
struct NamedClass {
  std::string_view name;
  const CharClass* charClass;
};
constexpr std::array<NamedClass, 14> kClasses{{
    {"ClassDecimal", &kClassDecimal},
    {"ClassHex", &kClassHex},
    {"ClassDecimalA", &kClassDecimalA},
    {"ClassYesNo", &kClassYesNo},
    {"ClassAB", &kClassAB},
    {"ClassRange1", &kClassRange1},
    {"ClassRange2", &kClassRange2},
    {"ClassRange3", &kClassRange3},
    {"ClassHexMarked", &kClassHexMarked},
    {"ClassHexByte", &kClassHexByte},
    {"ClassNoYes", &kClassNoYes},
    {"ClassHexWord", &kClassHexWord},
    {"ClassYesNoBit", &kClassYesNoBit},
    {"ClassText", &kClassText},
}};

// Keys the form itself acts on, and the menu's hiding key.
struct ReservedKey {
  KeyCode key;
  std::string_view name;
};
constexpr std::array<ReservedKey, 12> kReservedKeys{{
    {{0, 15}, "Shift-Tab"},
    {{0, 71}, "Home"},
    {{0, 72}, "Up"},
    {{0, 73}, "Page Up"},
    {{0, 75}, "Left"},
    {{0, 77}, "Right"},
    {{0, 79}, "End"},
    {{0, 80}, "Down"},
    {{0, 81}, "Page Down"},
    {{0, 82}, "Insert"},
    {{0, 83}, "Delete"},
    {kHideItemKey, "Alt-Z"},
}};

constexpr KeyCode kNoKeyCode{254, 254};

// The cells a shown field draws on its row: its label and its value.
struct Span {
  // Both ends belong to the span: five cells from column 10 are 10..14.
  int first = 0;
  int last = 0;
};

// The two hexadecimal codings have a width of their own, whatever LENGTH says. Field holds
// ClassHexByte to length 2 and ClassHexWord to length 4, so for these the two agree.
int ShownWidth(const FieldEntry& field) {
  switch (CodingOf(field.charClass)) {
    case ClassCoding::kHexByte:
      return 2;
    case ClassCoding::kHexWord:
      return 4;
    default:
      return field.length;
  }
}

// Two cells lie between label and value and belong to neither span. At column 5 a label of 4
// characters takes 5..8 and a value of width 3 takes 11..13. An empty label gives no span, yet the
// value still starts at column + 2.
std::vector<Span> DrawnSpans(const FieldEntry& field) {
  std::vector<Span> spans;
  const int labelLength = static_cast<int>(field.label.size());
  if (labelLength > 0) spans.push_back({field.col, field.col + labelLength - 1});
  const int value = field.col + labelLength + 2;
  spans.push_back({value, value + ShownWidth(field) - 1});
  return spans;
}

bool Overlap(const FieldEntry& a, const FieldEntry& b) {
  if (a.row != b.row) return false;
  for (const Span& x : DrawnSpans(a)) {
    for (const Span& y : DrawnSpans(b)) {
      // With inclusive ends, 5..8 and 8..10 collide in cell 8, while 5..8 and 9..10 do not, since
      // 9 <= 8 fails.
      if (x.first <= y.last && y.first <= x.last) return true;
    }
  }
  return false;
}

std::string Number(long value) { return std::to_string(value); }

// Call Line for the lines in source order, then Finish once. After an error the state is half
// updated, for example a field number can be registered without its field, so the caller must stop
// there. Menu and source are held by reference and must outlive the checker.
class FieldChecker {
 public:
  FieldChecker(const MenuSource& givenMenu, FieldSource& givenSource)
      : menu(givenMenu), source(givenSource) {}

  std::optional<SourceError> Line(const SourceLine& line) {
    const std::vector<Token>& t = line.tokens;
    // Only an unquoted first word names a record; an empty token list or a quoted "form" ends in
    // the error below.
    if (!t.empty() && !t[0].quoted && t[0].text == "form") return Form(line);
    if (!t.empty() && !t[0].quoted && t[0].text == "field") return Field(line);
    return SourceError{line.number, "unknown record: form or field"};
  }

  std::optional<SourceError> Finish() {
    // No further form record follows to close the last form, so it is checked here.
    if (auto error = FinishForm()) return error;
    for (const MenuEntry* item : menu.ItemsOf(kEditMenu)) {
      if (forms.count(item->number) == 0) {
        return SourceError{0, "item " + Number(item->number) + " \"" + item->text +
                                  "\" of the edit menu has no form"};
      }
    }
    return std::nullopt;
  }

 private:
  // What was seen of one form, so that later records can be checked against it. Fields with row 0
  // enter numberLines too, but not shownNumbers or shownFields; keyLines takes zoned fields, shown
  // or not.
  struct FormInfo {
    int line = 0;
    std::map<std::uint8_t, int> numberLines;  // field number -> line
    std::set<std::uint8_t> shownNumbers;
    std::map<std::pair<std::uint8_t, std::uint8_t>, int> keyLines;
    std::vector<std::size_t> shownFields;  // indexes into source.fields
  };

  std::optional<SourceError> Form(const SourceLine& line) {
    const std::vector<Token>& t = line.tokens;
    const int n = line.number;
    if (t.size() != 2 || t[1].quoted) return SourceError{n, "expected: form NUMBER"};
    // The previous form is judged while current still points to it, before the new number is even
    // parsed. Its error names the line of that earlier form record.
    if (auto error = FinishForm()) return error;
    const std::optional<long> number = ParseNumber(t[1].text, 1, 255);
    if (!number) return SourceError{n, "bad form number \"" + t[1].text + "\": 1 to 255"};
    const auto formNo = static_cast<std::uint16_t>(*number);
    const std::vector<const MenuEntry*> items = menu.ItemsOf(kEditMenu);
    if (std::none_of(items.begin(), items.end(),
                     [formNo](const MenuEntry* item) { return item->number == formNo; })) {
      return SourceError{n, "form " + t[1].text + " is not an item of the edit menu (menu 3)"};
    }
    // When the number is taken, emplace leaves the first entry as it was, so its line can be
    // quoted.
    const auto [existing, fresh] = forms.emplace(formNo, FormInfo{});
    if (!fresh) {
      return SourceError{
          n, "form " + t[1].text + " is already given on line " + Number(existing->second.line)};
    }
    existing->second.line = n;
    // Entries of a std::map stay in place when others are added, so this pointer remains valid
    // while the form is filled.
    current = &existing->second;
    currentFormNo = static_cast<std::uint8_t>(formNo);
    return std::nullopt;
  }

  std::optional<SourceError> FinishForm() {
    if (current == nullptr) return std::nullopt;
    const FormInfo& form = *current;
    // Only the pointer is cleared; the reference above still reaches the entry in the map. Another
    // call before the next form then returns at once.
    current = nullptr;
    const std::string name = "form " + Number(currentFormNo);
    if (form.shownNumbers.empty()) return SourceError{form.line, name + " shows no field"};
    // Numbers are unique, so 1..N without a gap is: the largest is N.
    const std::size_t count = form.shownNumbers.size();
    if (*form.shownNumbers.rbegin() != count) {
      // Shown numbers 1, 2 and 4 give a count of 3 but a largest of 4; the search passes 1 and 2
      // and reports 3. A field 3 with row 0 does not fill the gap. Since the gap lies within
      // 1..count, the loop ends before the byte could wrap.
      std::uint8_t missing = 1;
      while (form.shownNumbers.count(missing) != 0) ++missing;
      return SourceError{form.line, name + " numbers its shown fields with a gap: field " +
                                        Number(missing) + " is missing (1 to " +
                                        Number(static_cast<long>(count)) + " without gaps)"};
    }
    return std::nullopt;
  }

  // The order of the steps matters: Area needs the class and the length to know how many bytes are
  // stored, and Geometry needs the label and the length. The field is appended only after the last
  // check.
  std::optional<SourceError> Field(const SourceLine& line) {
    const std::vector<Token>& t = line.tokens;
    const int n = line.number;
    const bool hasFlag = t.size() == 11;
    // The size is tested first, so that t[9] and the first nine tokens exist when they are looked
    // at. Ten tokens are the word "field" and nine values; an eleventh can only be nozone.
    if ((t.size() != 10 && !hasFlag) || !t[9].quoted ||
        std::any_of(t.begin(), t.begin() + 9, [](const Token& token) { return token.quoted; }) ||
        (hasFlag && (t[10].quoted || t[10].text != "nozone"))) {
      return SourceError{
          n, "expected: field NO ROW COL AREA OFFSET CLASS LENGTH KEY \"LABEL\" [nozone]"};
    }
    // Geometry and Key use current without testing it, so a field outside a form must be turned
    // away here.
    if (current == nullptr) return SourceError{n, "field before the first form"};

    FieldEntry field;
    field.line = n;
    field.formNo = currentFormNo;
    field.noZone = hasFlag;

    const std::optional<long> fieldNo = ParseNumber(t[1].text, 1, 255);
    if (!fieldNo) return SourceError{n, "bad field number \"" + t[1].text + "\": 1 to 255"};
    field.fieldNo = static_cast<std::uint8_t>(*fieldNo);
    const std::optional<long> row = ParseNumber(t[2].text, 0, 65535);
    if (!row) return SourceError{n, "bad row \"" + t[2].text + "\""};
    field.row = static_cast<std::uint16_t>(*row);
    const std::optional<long> col = ParseNumber(t[3].text, 0, 65535);
    if (!col) return SourceError{n, "bad column \"" + t[3].text + "\""};
    field.col = static_cast<std::uint16_t>(*col);

    if (auto error = Class(t[6].text, field)) return error;
    const std::optional<long> length = ParseNumber(t[7].text, 1, 255);
    if (!length) return SourceError{n, "bad length \"" + t[7].text + "\": 1 to 255"};
    field.length = static_cast<std::uint8_t>(*length);
    if (field.charClass == kClassHexByte && field.length != 2) {
      return SourceError{n, "a ClassHexByte field shows two digits: its length is 2"};
    }
    if (field.charClass == kClassHexWord && field.length != 4) {
      return SourceError{n, "a ClassHexWord field shows four digits: its length is 4"};
    }
    if (auto error = Area(t[4].text, t[5].text, field)) return error;

    std::string textError;
    const std::optional<std::string> label = ScreenText(t[9].text, textError);
    if (!label) return SourceError{n, textError};
    if (label->size() > kFieldLabelCapacity) {
      return SourceError{n, "label of " + Number(static_cast<long>(label->size())) +
                                " characters: at most 20 fit"};
    }
    field.label = *label;

    FormInfo& form = *current;
    // Shown and hidden fields share one set of numbers within a form, so a field with row 0 can
    // also block a number.
    const auto [numbered, fresh] = form.numberLines.emplace(field.fieldNo, n);
    if (!fresh) {
      return SourceError{n, "field " + t[1].text + " of this form is already given on line " +
                                Number(numbered->second)};
    }
    // Row 0 means the field is not drawn: it keeps its area and key, but takes no cells and is
    // left out of the 1..N numbering.
    if (field.row != 0) {
      if (auto error = Geometry(field)) return error;
      form.shownNumbers.insert(field.fieldNo);
    }
    if (auto error = Key(t[8].text, field)) return error;

    // Must come before the push_back below, as the size is then still the index this field is
    // about to get.
    if (field.row != 0) form.shownFields.push_back(source.fields.size());
    source.fields.push_back(std::move(field));
    return std::nullopt;
  }

  std::optional<SourceError> Class(const std::string& name, FieldEntry& field) const {
    for (const NamedClass& named : kClasses) {
      if (named.name == name) {
        field.charClass = *named.charClass;
        return std::nullopt;
      }
    }
    return SourceError{field.line, "unknown class \"" + name + "\": one of the fourteen, " +
                                       "ClassDecimal .. ClassText"};
  }

  // Customer Data counts its bytes 0..76, a Country record its data bytes
  // 1..137 (byte 0 is the record's slot index), the Alternative Texts their
  // bytes 0..719.
  std::optional<SourceError> Area(const std::string& area, const std::string& offsetText,
                                  FieldEntry& field) const {
    const int n = field.line;
    const std::optional<long> offset = ParseNumber(offsetText, 0, 65535);
    if (!offset) return SourceError{n, "bad offset \"" + offsetText + "\""};
    const long stored = static_cast<long>(StoredBytes(field.charClass, field.length));
    // Last byte used, inclusive: 4 stored bytes at offset 73 end at 76 and fit Customer Data; at
    // offset 74 they end at 77 and are refused.
    const long end = *offset + stored - 1;
    const std::string bytes =
        stored == 1 ? "byte " + Number(*offset) : "bytes " + Number(*offset) + ".." + Number(end);

    if (area == "customer") {
      if (end >= kCustomerDataBytes) {
        return SourceError{n, bytes + " run past Customer Data (bytes 0..76)"};
      }
      field.areaKind = kFieldAreaCustomerData;
      field.areaOffset = static_cast<std::uint16_t>(*offset);
      return std::nullopt;
    }
    // The length test comes first so that area[7] exists. "country9" and "country12" fail here and
    // end as unknown areas.
    if (area.size() == 8 && area.starts_with("country") && area[7] >= '1' &&
        area[7] < '1' + kCountryRecords) {
      if (*offset == 0) {
        return SourceError{n,
                           "byte 0 of a Country record is its slot index: data bytes are "
                           "1..137"};
      }
      if (end >= kCountryRecordBytes) {
        return SourceError{n, bytes + " run past the Country record (data bytes 1..137)"};
      }
      // The digit selects the kind: country1 gives the first record's kind, country3 that kind
      // plus 2.
      field.areaKind = static_cast<std::uint8_t>(kFieldAreaFirstCountryRecord + area[7] - '1');
      // The stored offset leaves out the slot index byte, so source offset 1 becomes 0 and 137
      // becomes 136.
      field.areaOffset = static_cast<std::uint16_t>(*offset - 1);
      return std::nullopt;
    }
    if (area == "texts") {
      if (end >= kAlternativeTextsBytes) {
        return SourceError{n, bytes + " run past the Alternative Texts (bytes 0..719)"};
      }
      field.areaKind = kFieldAreaAlternativeTexts;
      // The stored offset is shifted by kAlternativeTextsBase, while the check above used the
      // offset as written in the source.
      field.areaOffset = static_cast<std::uint16_t>(kAlternativeTextsBase + *offset);
      return std::nullopt;
    }
    return SourceError{n, "unknown area \"" + area + "\": customer, country1..country8 or texts"};
  }

  // Called for shown fields only, before the field joins shownFields, so it is not compared with
  // itself and each pair of a form is tested once.
  std::optional<SourceError> Geometry(const FieldEntry& field) const {
    const int n = field.line;
    if (field.col < 1) return SourceError{n, "column 0: the label would stand on the frame"};
    if (field.row > kMaxFormHeight) {
      return SourceError{n, "row " + Number(field.row) + " is below the form window (rows 1..23)"};
    }
    // The two cells between label and value are not counted: column 10, 20 label characters and
    // length 44 make 74 and pass, with the value in cells 32..75.
    const int width = field.col + static_cast<int>(field.label.size()) + field.length;
    if (width > kMaxFormWidth) {
      return SourceError{n, "the field runs past the form window: col + label + length is " +
                                Number(width) + ", at most 74"};
    }
    for (const std::size_t index : current->shownFields) {
      const FieldEntry& other = source.fields[index];
      if (Overlap(field, other)) {
        return SourceError{n, "the field overlaps field " + Number(other.fieldNo) + " (line " +
                                  Number(other.line) + ") on the screen"};
      }
    }
    return std::nullopt;
  }

  // Finds the key pair, then refuses one that could not choose this field alone. A "-" on a zoned
  // field goes through the same tests: field 7 gets 255:7, whose scan is not 0 because field
  // numbers start at 1.
  std::optional<SourceError> Key(const std::string& name, FieldEntry& field) {
    const int n = field.line;
    if (name == "-") {
      // Without a shortcut: a click still needs a pair of its own.
      field.key = field.noZone ? KeyCode{0, 0} : KeyCode{kClickOnlyChar, field.fieldNo};
    } else if (const std::optional<KeyCode> named = ParseKeyName(name)) {
      field.key = *named;
    } else if (const std::optional<KeyCode> pair = RawPair(name)) {
      field.key = *pair;
    } else {
      return SourceError{
          n, "unknown key \"" + name + "\": -, Alt-A..Alt-Z, Alt-0..Alt-9, F1..F10 or CHAR:SCAN"};
    }
    // These fields keep the pair 0:0 and skip the tests below and keyLines, so one form can hold
    // several of them.
    if (field.noZone) {
      if (name != "-") return SourceError{n, "a field without a zone answers to no key: use -"};
      return std::nullopt;
    }

    const KeyCode key = field.key;
    if (key.character == 0 && key.scan == 0) return SourceError{n, "0:0 is no key"};
    // A pair with scan 0 is a plain character: 65:0 would be the letter A, which the user must be
    // able to type.
    if (key.scan == 0) {
      return SourceError{n, "key " + name +
                                " is typed into the field: a field's key must not "
                                "be a character"};
    }
    if (key == kNoKeyCode) return SourceError{n, "254:254 stands for no key"};
    for (const ReservedKey& reserved : kReservedKeys) {
      if (reserved.key == key) {
        return SourceError{n, "key " + name + " is " + std::string(reserved.name) +
                                  ", which the form or the menu uses"};
      }
    }
    // Compares with the entries of the whole menu source, not only with the edit menu's items.
    for (const MenuEntry& entry : menu.entries) {
      if (entry.key == key) {
        return SourceError{
            n, "key " + name + " is the shortcut of the menu entry \"" + entry.text + "\""};
      }
    }
    // Keys need to be unique only within their form. A raw 255:7 also collides here with a field 7
    // that has no shortcut.
    const auto [used, fresh] = current->keyLines.emplace(std::pair{key.character, key.scan}, n);
    if (!fresh) {
      return SourceError{n, "key " + KeyName(key) + " already chooses the field on line " +
                                Number(used->second) + " of this form"};
    }
    return std::nullopt;
  }

  // Splits at the first colon, so 0:59 gives character 0 and scan 59. An empty result makes Key
  // report an unknown key.
  static std::optional<KeyCode> RawPair(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::optional<long> character = ParseNumber(text.substr(0, colon), 0, 255);
    const std::optional<long> scan = ParseNumber(text.substr(colon + 1), 0, 255);
    if (!character || !scan) return std::nullopt;
    return KeyCode{static_cast<std::uint8_t>(*character), static_cast<std::uint8_t>(*scan)};
  }

  const MenuSource& menu;
  FieldSource& source;
  std::map<std::uint16_t, FormInfo> forms;
  // Points into forms; null before the first form record and once FinishForm has run.
  FormInfo* current = nullptr;
  std::uint8_t currentFormNo = 0;
};

// Stores the low byte first: 300, which is 0x012C, becomes 2C 01. The caller must leave room for
// both bytes.
void PutWord(std::array<std::uint8_t, kFieldRecordSize>& record, std::size_t at,
             std::uint16_t value) {
  record[at] = static_cast<std::uint8_t>(value & 0xFF);
  record[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

// The menu must already be parsed. On an error, fields still holds what was accepted before it, so
// use it only when nothing is returned.
std::optional<SourceError> ParseFieldSource(std::string_view path, const MenuSource& menu,
                                            FieldSource& fields) {
  std::vector<SourceLine> lines;
  if (auto error = ReadSource(path, lines)) return error;
  FieldChecker checker(menu, fields);
  for (const SourceLine& line : lines) {
    if (auto error = checker.Line(line)) return error;
  }
  return checker.Finish();
}

// Writes one record per field in source order, hidden fields included.
std::vector<std::uint8_t> EncodeFieldFile(const FieldSource& fields) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(fields.fields.size() * kFieldRecordSize);
  for (const FieldEntry& field : fields.fields) {
    // Starts zeroed, so the label cells behind a short label are 0 and equal sources give equal
    // bytes.
    std::array<std::uint8_t, kFieldRecordSize> record{};
    record[kFieldKeyCharAt] = field.key.character;
    record[kFieldKeyScanAt] = field.key.scan;
    PutWord(record, kFieldColAt, field.col);
    PutWord(record, kFieldRowAt, field.row);
    // The label is a length byte followed by its characters. Field refused labels above
    // kFieldLabelCapacity, which keeps the copy below within its place.
    record[kFieldLabelAt] = static_cast<std::uint8_t>(field.label.size());
    std::copy(field.label.begin(), field.label.end(), record.begin() + kFieldLabelAt + 1);
    record[kFieldAreaKindAt] = field.areaKind;
    PutWord(record, kFieldAreaOffsetAt, field.areaOffset);
    record[kFieldLengthAt] = field.length;
    std::copy(field.charClass.bits.begin(), field.charClass.bits.end(),
              record.begin() + kFieldCharClassAt);
    record[kFieldNoZoneAt] = field.noZone ? 1 : 0;
    record[kFieldFieldNoAt] = field.fieldNo;
    record[kFieldFormNoAt] = field.formNo;
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

int RunFieldsCommand(std::span<const std::string_view> arguments) {
  if (arguments.size() != 3) {
    std::fputs("usage: type7402-datatool fields SOURCE MENU_SOURCE OUTPUT\n", stderr);
    return kToolUsage;
  }
  MenuSource menu;
  // Parsed before the field source although it is the second argument, because the field checks
  // need the finished menu.
  if (const auto error = ParseMenuSource(arguments[1], menu)) {
    std::fprintf(stderr, "%s\n", FormatError(arguments[1], *error).c_str());
    return kToolRefused;
  }
  FieldSource fields;
  if (const auto error = ParseFieldSource(arguments[0], menu, fields)) {
    std::fprintf(stderr, "%s\n", FormatError(arguments[0], *error).c_str());
    return kToolRefused;
  }
  // Reached only when both sources passed, so a refused source leaves the output file untouched.
  if (!WriteFileAtomically(arguments[2], EncodeFieldFile(fields))) {
    // The precision passes the length along, as a string_view need not end in a zero byte.
    std::fprintf(stderr, "%.*s: cannot be written\n", static_cast<int>(arguments[2].size()),
                 arguments[2].data());
    return kToolRefused;
  }
  return kToolOk;
}

}  // namespace type7402::datatool
