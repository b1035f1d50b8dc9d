#include "phone/memory/data_files.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/base/cp437.h"
#include "platform/files/dos_input_file.h"
#include "platform/files/dos_output_file.h"

namespace type7402 {

namespace {

template <typename File>
FileResult Failure(MessageCode code, const File& file) {
  return FileResult{code, file.Failure()};
}

}  // namespace

DataFileLoad LoadDataFile(MemoryImage& image, std::string_view fileName, Calendar& calendar,
                          DateStamp stamp) {
  const auto failed = [](FileResult failure) { return DataFileLoad{std::move(failure), {}}; };
  if (fileName.empty()) return failed({MessageCode::kEmptyFileName, {}});
  DosInputFile file;
  if (!file.Open(fileName)) return failed(Failure(MessageCode::kLoadOpenFailed, file));
  // The largest kind is all that is ever read; later bytes are ignored.
  std::array<std::uint8_t, kConfigurationFileSize> content{};
  const std::ptrdiff_t size = file.Read(content);
  if (size < 0) return failed(Failure(MessageCode::kLoadReadFailed, file));
  const auto read = std::span(content).first(static_cast<std::size_t>(size));
  std::optional<Date> today;
  if (stamp == DateStamp::kToday) today = calendar.Today();
  const MessageCode code = DecodeDataFile(read, image, today);
  if (!file.Close() && code == MessageCode::kNone) {
    return failed(Failure(MessageCode::kLoadCloseFailed, file));
  }
  if (code != MessageCode::kNone) return failed({code, CallResult::PathOnly(file.Path())});
  return DataFileLoad{{}, DataFileAreas(read)};
}

FileResult CheckSaveTarget(std::string_view fileName) {
  if (fileName.empty()) return FileResult{MessageCode::kEmptyFileName, {}};
  DosOutputFile file;
  if (!file.Check(fileName)) return Failure(MessageCode::kSaveOpenFailed, file);
  return {};
}

FileResult SaveDataFile(const MemoryImage& image, std::string_view fileName, AreaSet areas) {
  return SaveDataFile(image, fileName, areas, fileName);
}

FileResult SaveDataFile(const MemoryImage& image, std::string_view fileName, AreaSet areas,
                        std::string_view kindName) {
  if (fileName.empty()) return FileResult{MessageCode::kEmptyFileName, {}};
  const std::vector<std::uint8_t> content = EncodeDataFile(image, areas, kindName);
  // A set without a stored area has no file format: writing an empty file
  // would only destroy an earlier one.
  if (content.empty())
    return FileResult{MessageCode::kSaveOpenFailed, CallResult::PathOnly(std::string(fileName))};
  DosOutputFile file;
  if (!file.Create(fileName)) return Failure(MessageCode::kSaveOpenFailed, file);
  if (!file.Write(content)) return Failure(MessageCode::kSaveWriteFailed, file);
  if (!file.Commit()) return Failure(MessageCode::kSaveCloseFailed, file);
  return {};
}

bool FileExists(std::string_view fileName) { return DosFileExists(fileName); }

}  // namespace type7402
