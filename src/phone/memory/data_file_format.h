#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "messages/message_code.h"
#include "phone/memory/memory_image.h"
#include "platform/calendar.h"

namespace type7402 {

inline constexpr std::size_t kSignatureSize = 16;
inline constexpr std::string_view kConfigurationSignature = "7402CONFGP1AU*U*";
inline constexpr std::string_view kStationSignature = "7402DAATAP1AU*U*";
inline constexpr std::string_view kTextsSignature = "7402TEEXTP1AU*U*";

inline constexpr std::size_t kConfigurationFileSize =
    kSignatureSize + kCustomerDataSize + kCountryDataSize + kAlternativeTextsSize;  // 1917
inline constexpr std::size_t kStationFileSize =
    kSignatureSize + kCustomerDataSize + kCountryDataSize;                             // 1197
inline constexpr std::size_t kTextsFileSize = kSignatureSize + kAlternativeTextsSize;  // 736

// Applies the content of a data file (its first bytes, as many as there are
// up to a configuration file's size) to `image`: the kind comes from the
// signature alone, and the areas it carries replace those in memory only
// when every one of them is complete. A configuration file also stamps
// `stamp` into Customer Data, unless there is none (a comparison takes the
// file as stored). Returns 0, 14 (no known signature) or 19 (the file ends
// early); on failure `image` is unchanged.
MessageCode DecodeDataFile(std::span<const std::uint8_t> content, MemoryImage& image,
                           std::optional<Date> stamp);

// The areas a data file of this content carries, by its signature alone:
// none for content without a known signature.
AreaSet DataFileAreas(std::span<const std::uint8_t> content);

// Whether the file EncodeDataFile makes of `areas` under `fileName` holds
// the Alternative Texts.
bool SavesTexts(AreaSet areas, std::string_view fileName);

// The bytes of a data file holding the areas of `areas`: with Customer Data
// a configuration file when the name contains ".CNF", else a station file;
// without it, a texts file when the set holds Alternative Texts. Empty when
// the set holds neither.
std::vector<std::uint8_t> EncodeDataFile(const MemoryImage& image, AreaSet areas,
                                         std::string_view fileName);

}  // namespace type7402
