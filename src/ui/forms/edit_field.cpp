/*
 * Turns the fixed-size records of the edit-field file into a list of fields, ties the fields to
 * bytes in the memory areas and writes typed characters into those bytes. LoadFieldList leaves the
 * fields unbound; BindFields then works out each span from area kind, offset and stored size.
 * StoreChar writes through that span, so typing changes the area itself at once. The spans own
 * nothing, so the areas must stay in place for as long as the fields are bound to them.
 */
#include "ui/forms/edit_field.h"

#include <algorithm>
#include <optional>

#include "platform/files/dos_input_file.h"

namespace type7402 {
namespace {

// Low byte first: the bytes 0x34, 0x12 give 0x1234. The caller must keep `at + 1` inside the
// record.
std::uint16_t Word(std::span<const std::uint8_t, kFieldRecordSize> record, std::size_t at) {
  return static_cast<std::uint16_t>(record[at] | record[at + 1] << 8);
}

// The part of `area` from `offset` on that holds `count` bytes, or none.
std::span<std::uint8_t> Slice(std::span<std::uint8_t> area, std::size_t offset, std::size_t count) {
  // The first test keeps the subtraction from wrapping. With 10 bytes, offset 8 and count 3, only
  // 2 are left, so the result is empty.
  if (offset > area.size() || count > area.size() - offset) return {};
  return area.subspan(offset, count);
}

}  // namespace

FieldDef ParseFieldRecord(std::span<const std::uint8_t, kFieldRecordSize> record) {
  FieldDef field;
  field.keyChar = record[kFieldKeyCharAt];
  field.keyScan = record[kFieldKeyScanAt];
  field.col = Word(record, kFieldColAt);
  field.row = Word(record, kFieldRowAt);
  const std::size_t labelLength = std::min<std::size_t>(record[kFieldLabelAt], kFieldLabelCapacity);
  const auto labelStart = record.begin() + kFieldLabelAt + 1;
  field.label.assign(labelStart, labelStart + static_cast<std::ptrdiff_t>(labelLength));
  field.areaKind = record[kFieldAreaKindAt];
  field.areaOffset = Word(record, kFieldAreaOffsetAt);
  field.length = record[kFieldLengthAt];
  // The 32 class bytes run from 35 to 66 and end just before kFieldNoZoneAt.
  std::copy_n(record.begin() + kFieldCharClassAt, CharClass::kBytes, field.charClass.bits.begin());
  field.noZone = record[kFieldNoZoneAt];
  field.fieldNo = record[kFieldFieldNoAt];
  field.formNo = record[kFieldFormNoAt];
  return field;
}

std::uint16_t LoadFieldList(std::string_view fileName, FieldList& fields, CallResult* failure) {
  CallResult unused;
  CallResult& why = failure != nullptr ? *failure : unused;
  why = {};
  // A load that failed part way also leaves a filled list, so trying again gives this result until
  // the caller clears it.
  if (!fields.empty()) {
    why = CallResult::Refused("already loaded");
    return kFieldListAlreadyLoaded;
  }
  // Only a regular file opens: a device or a pipe could block the start or
  // never end.
  DosInputFile file;
  if (!file.Open(fileName)) {
    why = file.Failure();
    return DosOpenErrorCode(file.Error());
  }
  std::size_t records = 0;
  std::array<std::uint8_t, kFieldRecordSize> record{};
  for (;;) {
    const std::ptrdiff_t got = file.Read(record);
    // Zero bytes is the normal end, met exactly between two records. Any other count than 76 is an
    // error: negative for a failed read, 1 to 75 for a record cut short.
    if (got == 0) return kFieldListLoaded;
    if (got != static_cast<std::ptrdiff_t>(record.size())) {
      why = got < 0 ? file.Failure() : CallResult::Refused("truncated record", file.Path());
      return kFieldFileReadError;
    }
    // Field positions and counts are 16-bit at most; a longer file (or an
    // endless one) is no field list.
    if (++records > kMaxFieldRecords) {
      fields.clear();
      why = CallResult::Refused("more than 65535 records", file.Path());
      return kFieldFileInvalid;
    }
    fields.push_front(ParseFieldRecord(record));
  }
}

std::span<std::uint8_t> FieldBytes(const FieldDef& field, const FieldAreas& areas) {
  const std::size_t count = StoredBytes(field.charClass, field.length);
  if (field.areaKind == kFieldAreaCustomerData) {
    return Slice(areas.customerData, field.areaOffset, count);
  }
  if (field.areaKind >= kFieldAreaFirstCountryRecord &&
      field.areaKind <= kFieldAreaLastCountryRecord) {
    // Kind 4 with offset 10, for example, means record 2 and, past the slot byte, byte 11 of it.
    const std::size_t record = field.areaKind - kFieldAreaFirstCountryRecord;
    // The caller's span may hold fewer than eight records, and indexing a span is not checked.
    if (record >= areas.countryData.size()) return {};
    // Byte 0 is the record's slot index, never addressed by a field.
    const std::span<std::uint8_t> recordData =
        std::span<std::uint8_t>(areas.countryData[record]).subspan(1);
    return Slice(recordData, field.areaOffset, count);
  }
  if (field.areaKind == kFieldAreaAlternativeTexts) {
    // Offset 0x1A10 is byte 0x10 of the texts; an offset below the base binds nothing.
    if (field.areaOffset < kAlternativeTextsBase) return {};
    return Slice(areas.alternativeTexts, field.areaOffset - kAlternativeTextsBase, count);
  }
  return {};
}

void BindFields(FieldList& fields, const FieldAreas& areas) {
  // Binding again replaces the old spans, and a field that no longer fits its area becomes
  // unbound.
  for (FieldDef& field : fields) field.data = FieldBytes(field, areas);
}

namespace {

// Replaces one nibble and keeps the other: 0x5C with value 0xA becomes 0xAC for the high nibble
// and 0x5A for the low one.
std::uint8_t WithNibble(std::uint8_t byte, bool high, std::uint8_t value) {
  value &= 0x0F;
  return high ? static_cast<std::uint8_t>((byte & 0x0F) | value << 4)
              : static_cast<std::uint8_t>((byte & 0xF0) | value);
}

}  // namespace

// Doesn't test whether the class contains the character; TypeIntoField does that first.
// Unfiltered, a letter such as 'X' in a digit field would be stored as 0.
void StoreChar(std::size_t position, std::uint8_t character, FieldDef& field) {
  if (field.data.empty()) return;
  const std::optional<std::uint8_t> value = ScreenToPhone(character, field.charClass);
  if (!value) return;
  switch (CodingOf(field.charClass)) {
    case ClassCoding::kHexByte:
    case ClassCoding::kHexWord: {
      // Digit p goes into byte p / 2, the high nibble first.
      const std::size_t byte = position / 2;
      if (byte >= field.data.size()) return;
      // In a kHexWord field, position 3 is the low nibble of byte 1.
      field.data[byte] = WithNibble(field.data[byte], position % 2 == 0, *value);
      return;
    }
    case ClassCoding::kUnknown:
    case ClassCoding::kDigit:
    case ClassCoding::kYesNo:
    case ClassCoding::kNoYes:
    case ClassCoding::kYesNoBit:
    case ClassCoding::kAB:
    case ClassCoding::kText:
      if (position >= field.data.size()) return;
      field.data[position] = *value;
      return;
  }
}

}  // namespace type7402
