#include "phone/memory/data_file_format.h"

#include <algorithm>

namespace type7402 {
namespace {

enum class DataFileKind { kConfiguration, kStation, kTexts };

bool HasSignature(std::span<const std::uint8_t> content, std::string_view signature) {
  return std::equal(signature.begin(), signature.end(), content.begin(),
                    [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; });
}

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendSignature(std::vector<std::uint8_t>& out, std::string_view signature) {
  out.insert(out.end(), signature.begin(), signature.end());
}

}  // namespace

MessageCode DecodeDataFile(std::span<const std::uint8_t> content, MemoryImage& image,
                           std::optional<Date> stamp) {
  if (content.size() < kSignatureSize) return MessageCode::kLoadReadFailed;
  DataFileKind kind;
  std::size_t size;
  if (HasSignature(content, kConfigurationSignature)) {
    kind = DataFileKind::kConfiguration;
    size = kConfigurationFileSize;
  } else if (HasSignature(content, kStationSignature)) {
    kind = DataFileKind::kStation;
    size = kStationFileSize;
  } else if (HasSignature(content, kTextsSignature)) {
    kind = DataFileKind::kTexts;
    size = kTextsFileSize;
  } else {
    return MessageCode::kConfigVersion;
  }
  if (content.size() < size) return MessageCode::kLoadReadFailed;

  auto blocks = content.subspan(kSignatureSize);
  if (kind != DataFileKind::kTexts) {
    std::ranges::copy(blocks.first(kCustomerDataSize), image.customerData.begin());
    blocks = blocks.subspan(kCustomerDataSize);
    image.CopyCountryDataFrom(blocks.first<kCountryDataSize>());
    blocks = blocks.subspan(kCountryDataSize);
  }
  if (kind != DataFileKind::kStation) {
    std::ranges::copy(blocks.first(kAlternativeTextsSize), image.alternativeTexts.begin());
  }
  if (kind == DataFileKind::kConfiguration && stamp) image.StampDate(stamp->year, stamp->month);
  return MessageCode::kNone;
}

AreaSet DataFileAreas(std::span<const std::uint8_t> content) {
  if (content.size() < kSignatureSize) return {};
  if (HasSignature(content, kConfigurationSignature)) {
    return {kAreaCustomerData, kAreaCountryData, kAreaAlternativeTexts};
  }
  if (HasSignature(content, kStationSignature)) return {kAreaCustomerData, kAreaCountryData};
  if (HasSignature(content, kTextsSignature)) return {kAreaAlternativeTexts};
  return {};
}

namespace {

// A save of Customer Data under a ".CNF" name makes a configuration file.
bool SavesConfiguration(AreaSet areas, std::string_view fileName) {
  return areas.Contains(kAreaCustomerData) && fileName.find(".CNF") != std::string_view::npos;
}

}  // namespace

bool SavesTexts(AreaSet areas, std::string_view fileName) {
  return SavesConfiguration(areas, fileName) ||
         (!areas.Contains(kAreaCustomerData) && areas.Contains(kAreaAlternativeTexts));
}

std::vector<std::uint8_t> EncodeDataFile(const MemoryImage& image, AreaSet areas,
                                         std::string_view fileName) {
  std::vector<std::uint8_t> out;
  if (areas.Contains(kAreaCustomerData)) {
    const bool configuration = SavesConfiguration(areas, fileName);
    out.reserve(configuration ? kConfigurationFileSize : kStationFileSize);
    AppendSignature(out, configuration ? kConfigurationSignature : kStationSignature);
    Append(out, image.customerData);
    std::array<std::uint8_t, kCountryDataSize> country{};
    image.CopyCountryDataTo(country);
    Append(out, country);
    if (configuration) Append(out, image.alternativeTexts);
  } else if (areas.Contains(kAreaAlternativeTexts)) {
    out.reserve(kTextsFileSize);
    AppendSignature(out, kTextsSignature);
    Append(out, image.alternativeTexts);
  }
  return out;
}

}  // namespace type7402
