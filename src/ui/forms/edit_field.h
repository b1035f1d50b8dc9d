#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/call_result.h"
#include "platform/files/dos_input_file.h"
#include "ui/forms/char_class.h"

namespace type7402 {

// The edit-field file: fixed records of 76 bytes, numbers little-endian.
// Bytes 27..30 and 70..75 are not read.
inline constexpr std::size_t kFieldRecordSize = 76;
inline constexpr std::size_t kFieldKeyCharAt = 0;
inline constexpr std::size_t kFieldKeyScanAt = 1;
inline constexpr std::size_t kFieldColAt = 2;
inline constexpr std::size_t kFieldRowAt = 4;
inline constexpr std::size_t kFieldLabelAt = 6;  // length byte, then the characters
inline constexpr std::size_t kFieldAreaKindAt = 31;
inline constexpr std::size_t kFieldAreaOffsetAt = 32;
inline constexpr std::size_t kFieldLengthAt = 34;
inline constexpr std::size_t kFieldCharClassAt = 35;
inline constexpr std::size_t kFieldNoZoneAt = 67;
inline constexpr std::size_t kFieldFieldNoAt = 68;
inline constexpr std::size_t kFieldFormNoAt = 69;
inline constexpr std::size_t kFieldLabelCapacity = 20;
// Records beyond this many make the file invalid.
inline constexpr std::size_t kMaxFieldRecords = 65535;

// Area kinds: which memory area a field shows.
inline constexpr std::uint8_t kFieldAreaCustomerData = 1;
inline constexpr std::uint8_t kFieldAreaFirstCountryRecord = 2;  // 2..9: records 0..7
inline constexpr std::uint8_t kFieldAreaLastCountryRecord = 9;
inline constexpr std::uint8_t kFieldAreaAlternativeTexts = 10;
// Offsets of Alternative Texts fields count from this base.
inline constexpr std::uint16_t kAlternativeTextsBase = 0x1A00;

// Results of LoadFieldList besides the I/O error codes.
inline constexpr std::uint16_t kFieldListLoaded = 0;
inline constexpr std::uint16_t kFieldFileNotFound = kDosFileNotFound;
inline constexpr std::uint16_t kFieldFilePathNotFound = kDosPathNotFound;
inline constexpr std::uint16_t kFieldFileAccessDenied = kDosAccessDenied;
inline constexpr std::uint16_t kFieldFileReadError = 100;  // also: the file ends inside a record
inline constexpr std::uint16_t kFieldFileInvalid = 13;     // more than kMaxFieldRecords records
inline constexpr std::uint16_t kFieldListAlreadyLoaded = 99;

// One field of an edit form, as its record describes it, plus the bytes of
// the memory image it stores into once bound.
struct FieldDef {
  std::uint8_t keyChar = 0;
  std::uint8_t keyScan = 0;
  std::uint16_t col = 0;
  std::uint16_t row = 0;  // 0: not shown
  std::string label;      // up to 20 characters, code page 437
  // The bytes the field stores: `length` bytes, one for kClassHexByte, two
  // for kClassHexWord. Empty while unbound.
  std::span<std::uint8_t> data;
  std::uint8_t areaKind = 0;
  std::uint16_t areaOffset = 0;
  std::uint8_t length = 0;
  CharClass charClass;
  std::uint8_t noZone = 0;
  std::uint8_t fieldNo = 0;
  std::uint8_t formNo = 0;
};

// Singly linked; new entries go to the front, so the list holds the file's
// records last first.
using FieldList = std::forward_list<FieldDef>;

// The memory areas that fields bind to: Customer Data, the eight Country
// records (slot byte first) and the Alternative Texts.
inline constexpr std::size_t kFieldCountryRecordSize = 138;
using FieldCountryRecord = std::array<std::uint8_t, kFieldCountryRecordSize>;
struct FieldAreas {
  std::span<std::uint8_t> customerData;
  std::span<FieldCountryRecord> countryData;
  std::span<std::uint8_t> alternativeTexts;
};

// Builds a field, unbound, from one record. A label length above 20 is cut
// to 20, so nothing outside the record is read.
FieldDef ParseFieldRecord(std::span<const std::uint8_t, kFieldRecordSize> record);

// Reads the edit-field file into an empty list. Records read before an I/O
// error or a short last record stay in the list; a file of too many records
// leaves it empty. `failure` (if given) is the failed call, or a refusal
// whose reason says why in a few words: "truncated record" or "more than
// 65535 records"; empty after a load.
std::uint16_t LoadFieldList(std::string_view fileName, FieldList& fields,
                            CallResult* failure = nullptr);

// The bytes a field refers to, or none when its kind names no area or what
// it stores does not lie wholly inside the area.
std::span<std::uint8_t> FieldBytes(const FieldDef& field, const FieldAreas& areas);

// Gives every field its data; fields that FieldBytes finds nothing for stay
// unbound.
void BindFields(FieldList& fields, const FieldAreas& areas);

// Stores the upper-case character typed at position `position` (from 0) of
// the field. Positions beyond what the field stores and unbound fields store
// nothing; the other nibble of a packed byte keeps its value.
void StoreChar(std::size_t position, std::uint8_t character, FieldDef& field);

}  // namespace type7402
