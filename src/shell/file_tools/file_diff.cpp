/*
 * Loads two data files into separate memory images, compares the areas both hold and turns the
 * verdicts into report text and an exit status. Load leaves either a filled image with its areas
 * or an error line, and DiffFiles compares only when neither file left an error. The signature at
 * the start of each file decides its areas, and these limit the comparison.
 */
#include "shell/file_tools/file_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "messages/message_code.h"
#include "phone/memory/data_file_format.h"
#include "phone/operations/difference_list.h"
#include "platform/files/dos_input_file.h"
#include "shell/file_tools/file_failure_line.h"

namespace type7402 {
namespace {

// A data file as memory would hold it, and the areas it carries.
struct LoadedFile {
  std::unique_ptr<MemoryImage> image = std::make_unique<MemoryImage>();
  AreaSet areas;
  std::string error;  // the line for stderr when it could not be had
};

// The length is capped at the content's own, so a file shorter than a signature is not read past
// its end; it matches no kind and gets an empty set.
AreaSet AreasOfKind(std::span<const std::uint8_t> content) {
  const std::string_view signature(reinterpret_cast<const char*>(content.data()),
                                   std::min(content.size(), kSignatureSize));
  if (signature == kConfigurationSignature) {
    return {kAreaCustomerData, kAreaCountryData, kAreaAlternativeTexts};
  }
  if (signature == kStationSignature) return {kAreaCustomerData, kAreaCountryData};
  if (signature == kTextsSignature) return {kAreaAlternativeTexts};
  return {};
}

LoadedFile Load(std::string_view name) {
  LoadedFile loaded;
  const auto refuse = [&loaded, name](MessageCode code, const CallResult& failure) {
    loaded.error = DataFileFailureLine(name, code, failure);
  };
  DosInputFile file;
  if (!file.Open(name)) {
    refuse(MessageCode::kLoadOpenFailed, file.Failure());
    return loaded;
  }
  // Sized for a configuration file, so whatever a longer file holds beyond that is not read.
  std::array<std::uint8_t, kConfigurationFileSize> content{};
  const std::ptrdiff_t size = file.Read(content);
  if (size < 0) {
    refuse(MessageCode::kLoadReadFailed, file.Failure());
    return loaded;
  }
  const auto bytes = std::span(content).first(static_cast<std::size_t>(size));
  // The empty date is a filler: where decoding stamps it into the image, the file's own stamp is
  // put back below.
  const MessageCode code = DecodeDataFile(bytes, *loaded.image, Date{});
  if (code != MessageCode::kNone) {
    refuse(code, {});
    return loaded;
  }
  loaded.areas = AreasOfKind(bytes);
  // Decoding a configuration file stamps a date over the one it holds.
  if (loaded.areas.Contains(kAreaAlternativeTexts) && loaded.areas.Contains(kAreaCustomerData)) {
    // Both areas together occur only in a configuration file. In the file the signature precedes
    // Customer Data, so the source offset includes its size, while the image's area starts without
    // it.
    constexpr std::size_t kStampBytes = 4;
    std::copy_n(bytes.begin() + kSignatureSize + kDateStampOffset, kStampBytes,
                loaded.image->customerData.begin() + kDateStampOffset);
  }
  return loaded;
}

}  // namespace

FileDiff DiffFiles(std::string_view first, std::string_view second) {
  FileDiff diff;
  const LoadedFile a = Load(first);
  const LoadedFile b = Load(second);
  // Both files are loaded before this point, so one run reports the failures of both.
  for (const std::string& error : {a.error, b.error}) {
    if (!error.empty()) diff.err += error + "\n";
  }
  if (!diff.err.empty()) {
    diff.status = kDiffUnreadable;
    return diff;
  }
  // An area number outside 0..7 stands for none in a set.
  constexpr std::uint8_t kNoArea = 8;
  // A configuration file against a station file leaves Customer Data and Country Data; a station
  // file against a texts file leaves nothing, which ends as different below.
  const auto both = [&a, &b](std::uint8_t area) {
    return a.areas.Contains(area) && b.areas.Contains(area) ? area : kNoArea;
  };
  const AreaSet common{both(kAreaCustomerData), both(kAreaCountryData),
                       both(kAreaAlternativeTexts)};
  if (common.Empty()) {
    diff.err = "type7402: " + std::string(first) + " and " + std::string(second) +
               " hold no area in common\n";
    diff.status = kDiffDifferent;
    return diff;
  }
  const CompareVerdicts verdicts = CompareImages(*a.image, *b.image, common);
  for (const std::string_view line : VerdictLines(verdicts)) diff.out += std::string(line) + "\n";
  if (verdicts.programmed) {
    diff.out += ProgrammedLine(*verdicts.programmed, "the first", "the second") + "\n";
  }
  for (const CompareDifference& byte : verdicts.differences) {
    diff.out += DifferenceLine(byte, "first", "second") + "\n";
  }
  // The differing bytes alone decide the status; the verdict and programmed lines do not change
  // it.
  diff.status = verdicts.differences.empty() ? kDiffEqual : kDiffDifferent;
  return diff;
}

}  // namespace type7402
