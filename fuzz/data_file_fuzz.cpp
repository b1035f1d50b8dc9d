// The data-file loader over arbitrary file contents, read from a real file
// and straight from memory.
//
// Input: the file's bytes.
// Properties:
// - the loader through the file and the decoder on the same bytes agree on
//   the result and on memory;
// - a failed load leaves memory as it was;
// - a file that loads saves again as the same bytes (except Customer Data
//   bytes 57..60 of a configuration file, which the load stamps with the
//   date), and that file reloads into the same areas.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "phone/memory/data_file_format.h"
#include "phone/memory/data_files.h"
#include "phone/memory/memory_image.h"
#include "support/fixed_calendar.h"
#include "support/fuzz_check.h"
#include "support/fuzz_input.h"
#include "support/scratch_directory.h"

namespace type7402 {
namespace {

// A file larger than the largest kind is read only that far.
constexpr std::size_t kMaxContent = kConfigurationFileSize + 64;

// Every byte of the image different from its neighbours and from what a
// fresh image holds, so a byte that moves or goes missing shows.
void FillPattern(MemoryImage& image, std::uint8_t seed) {
  std::uint8_t value = seed;
  const auto next = [&value] { return value = static_cast<std::uint8_t>(value * 5 + 3); };
  for (std::uint8_t& byte : image.customerData) byte = next();
  for (CountryRecord& record : image.countryData) {
    for (std::uint8_t& byte : record) byte = next();
  }
  for (std::uint8_t& byte : image.alternativeTexts) byte = next();
}

bool SameAreas(const MemoryImage& a, const MemoryImage& b) {
  return a.customerData == b.customerData && a.countryData == b.countryData &&
         a.alternativeTexts == b.alternativeTexts;
}

struct Kind {
  std::string_view signature;
  std::size_t size;
  AreaSet areas;
  std::string_view saveName;  // the name the save needs to write this kind
};

constexpr Kind kKinds[] = {
    {kConfigurationSignature, kConfigurationFileSize, kProgramAreas, "SAVED.CNF"},
    {kStationSignature, kStationFileSize, kStationAreas, "SAVED.DAT"},
    {kTextsSignature, kTextsFileSize, AreaSet{kAreaAlternativeTexts}, "SAVED.TXT"},
};

const Kind* KindOf(std::span<const std::uint8_t> content) {
  for (const Kind& kind : kKinds) {
    if (content.size() >= kSignatureSize &&
        std::equal(kind.signature.begin(), kind.signature.end(), content.begin())) {
      return &kind;
    }
  }
  return nullptr;
}

}  // namespace
}  // namespace type7402

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace type7402;
  FuzzInput input(data, size);
  const std::span<const std::uint8_t> content = input.Take(kMaxContent);
  FixedCalendar calendar(Date{2031, 7, 9});

  MemoryImage decoded;
  FillPattern(decoded, 1);
  MemoryImage before;
  FillPattern(before, 1);
  const MessageCode code = DecodeDataFile(content, decoded, calendar.Today());

  MemoryImage loaded;
  FillPattern(loaded, 1);
  FUZZ_CHECK(LoadDataFile(loaded, WriteScratchFile("LOAD.CNF", content), calendar).code == code);
  FUZZ_CHECK(SameAreas(loaded, decoded));

  const Kind* kind = KindOf(content);
  if (code != MessageCode::kNone) {
    FUZZ_CHECK(code == MessageCode::kConfigVersion || code == MessageCode::kLoadReadFailed);
    FUZZ_CHECK(SameAreas(decoded, before));
    FUZZ_CHECK((code == MessageCode::kConfigVersion) ==
               (kind == nullptr && content.size() >= kSignatureSize));
    return 0;
  }
  FUZZ_CHECK(kind != nullptr && content.size() >= kind->size);

  const std::vector<std::uint8_t> saved = EncodeDataFile(decoded, kind->areas, kind->saveName);
  FUZZ_CHECK(saved.size() == kind->size);
  for (std::size_t i = 0; i < saved.size(); ++i) {
    const bool stamped = kind->size == kConfigurationFileSize &&
                         i >= kSignatureSize + kDateStampOffset &&
                         i < kSignatureSize + kDateStampOffset + 4;
    FUZZ_CHECK(stamped || saved[i] == content[i]);
  }

  MemoryImage reloaded;
  FillPattern(reloaded, 2);
  FUZZ_CHECK(DecodeDataFile(saved, reloaded, calendar.Today()) == MessageCode::kNone);
  if (kind->areas.Contains(kAreaCustomerData)) {
    FUZZ_CHECK(reloaded.customerData == decoded.customerData);
    FUZZ_CHECK(reloaded.countryData == decoded.countryData);
  }
  if (kind->areas.Contains(kAreaAlternativeTexts)) {
    FUZZ_CHECK(reloaded.alternativeTexts == decoded.alternativeTexts);
  }
  return 0;
}
