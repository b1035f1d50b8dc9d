#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "short_number.h"

namespace type7402::vphone {

inline constexpr std::size_t kCustomerDataSize = 77;
inline constexpr std::size_t kCountrySlots = 8;
inline constexpr std::size_t kCountryRecordSize = 138;  // slot byte and 137 data bytes
inline constexpr std::size_t kAlternativeTextsSize = 720;
inline constexpr std::size_t kEsnDigits = 11;
inline constexpr std::size_t kConfigFileSize = 1917;

using CountryRecord = std::array<std::uint8_t, kCountryRecordSize>;

// Everything the telephone keeps between runs. Country records are held by
// slot; a slot the telephone does not hold is empty.
struct PhoneState {
  std::array<std::uint8_t, kCustomerDataSize> customerData{};
  std::array<std::optional<CountryRecord>, kCountrySlots> countryRecords;
  std::array<std::uint8_t, kAlternativeTextsSize> alternativeTexts{};
  std::array<std::uint8_t, kEsnDigits> esn{};  // digit values 0..9
  std::map<int, ShortNumber> shortNumbers;     // by entry number
};

// The contents of a telephone fresh from the factory: readable data, two used
// Country records, a few short numbers.
PhoneState DefaultPhoneState();

// The state file is text: hexadecimal bytes for the memory areas, readable
// lines for the ESN and the short numbers.
std::string FormatPhoneState(const PhoneState& state);
bool ParsePhoneState(std::string_view text, PhoneState& state, std::string& error);

// Loads the state file, or creates it with the default contents when it does
// not exist.
bool LoadOrCreateState(const std::string& path, PhoneState& state, std::string& error);
// Replaces the state file atomically, so a crash never leaves half a file.
bool SaveState(const std::string& path, const PhoneState& state, std::string& error);

// The configuration file the service program loads at start: its signature
// and the three areas, Country records not held by the telephone as empty
// records of their slot.
std::array<std::uint8_t, kConfigFileSize> ConfigFileImage(const PhoneState& state);
bool WriteConfigFile(const std::string& path, const PhoneState& state, std::string& error);

}  // namespace type7402::vphone
