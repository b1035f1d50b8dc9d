#include "phone/data_files.h"

#include <array>
#include <cstdint>

#include "phone/service_app.h"
#include "platform/dos_files.h"
#include "platform/services.h"

namespace type7402 {

MessageCode LoadDataFile(MemoryImage& image, std::string_view fileName) {
  if (fileName.empty()) return MessageCode::kEmptyFileName;
  DosInputFile file;
  if (!file.Open(fileName)) return MessageCode::kLoadOpenFailed;
  // The largest kind is all that is ever read; later bytes are ignored.
  std::array<std::uint8_t, kConfigurationFileSize> content{};
  const std::ptrdiff_t size = file.Read(content);
  if (size < 0) return MessageCode::kLoadReadFailed;
  const MessageCode code = DecodeDataFile(std::span(content).first(static_cast<std::size_t>(size)),
                                          image, Platform().calendar->Today());
  if (!file.Close() && code == MessageCode::kNone) return MessageCode::kLoadCloseFailed;
  return code;
}

MessageCode SaveDataFile(const MemoryImage& image, std::string_view fileName, AreaSet areas) {
  if (fileName.empty()) return MessageCode::kEmptyFileName;
  const std::vector<std::uint8_t> content = EncodeDataFile(image, areas, fileName);
  // A set without a stored area has no file format: writing an empty file
  // would only destroy an earlier one.
  if (content.empty()) return MessageCode::kSaveOpenFailed;
  DosOutputFile file;
  if (!file.Create(fileName)) return MessageCode::kSaveOpenFailed;
  if (!file.Write(content)) return MessageCode::kSaveWriteFailed;
  if (!file.Commit()) return MessageCode::kSaveCloseFailed;
  return MessageCode::kNone;
}

bool FileExists(std::string_view fileName) { return DosFileExists(fileName); }

}  // namespace type7402

namespace type7402 {

void ServiceApp::LoadCommand() {
  const FileNameAnswer answer = AskFileName(false, FileNameKind::kConfigurationLoad);
  if (!answer.accepted) return;
  const MessageCode code = LoadDataFile(memory, answer.name);
  if (code != MessageCode::kNone) dialogs.ShowError(code);
}

void ServiceApp::SaveCommand(AreaSet areas) {
  FileNameKind kind = FileNameKind::kStationSave;
  if (areas.Contains(kAreaAlternativeTexts)) {
    kind = FileNameKind::kTextsSave;
  } else if (areas.Contains(kAreaRadioParameters)) {
    kind = FileNameKind::kRadioParameters;
  }
  const FileNameAnswer answer = AskFileName(true, kind);
  if (!answer.accepted) return;
  if (FileExists(answer.name) && !ConfirmOverwrite()) return;
  const MessageCode code = SaveDataFile(memory, answer.name, areas);
  if (code != MessageCode::kNone) dialogs.ShowError(code);
}

}  // namespace type7402
