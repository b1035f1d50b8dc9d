#include <cstdint>
#include <string>
#include <string_view>

#include "phone/data_files.h"
#include "phone/phone_operations.h"
#include "phone/service_app.h"
#include "phone/short_number_import.h"
#include "platform/dos_files.h"
#include "platform/services.h"

namespace type7402 {
namespace {

constexpr std::uint8_t kShortNumbersBlock = 0;
constexpr std::uint16_t kShortNumberMaxFrame = 44;
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void ServiceApp::ExportShortNumbers() {
  const FileNameAnswer answer = AskFileName(true, FileNameKind::kShortNumbers);
  if (!answer.accepted) return;
  if (FileExists(answer.name) && !ConfirmOverwrite()) return;

  dialogs.OpenReadingBox();
  MessageCode code = StartExchange(*this, true);
  ShortNumberBuffer buffer;
  if (code == kMessageNone) {
    WriteCaption("Short Numbers");
    nibbleMode = 0;
    dataPtr = buffer.bytes;
    blockId = kShortNumbersBlock;
    code = ReadBlock();
    buffer.size = byteCount;
    buffer.records = frameCount;
    EndExchange();
  }
  ShortNumberTable table;
  if (code == kMessageNone) code = DecodeShortNumbers(buffer.Used(), buffer.records, table);
  if (code == kMessageNone) {
    std::string text;
    for (const auto& line : table) {
      text.append(line.begin(), line.end());
      text += kLineEnd;
    }
    DosOutputFile file;
    if (!file.Create(answer.name)) {
      code = kMessageSaveOpenFailed;
    } else if (!file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
      code = kMessageSaveWriteFailed;
    } else if (!file.Commit()) {
      code = kMessageSaveCloseFailed;
    }
  }
  if (code != kMessageNone) dialogs.ShowError(*this, code);
  dialogs.CloseReadingBox();
}

void ServiceApp::ImportShortNumbers() {
  const FileNameAnswer answer = AskFileName(false, FileNameKind::kShortNumbers);
  if (!answer.accepted) return;
  DosInputFile file;
  if (!file.Open(answer.name)) {
    dialogs.ShowError(*this, kMessageLoadOpenFailed);
    return;
  }

  ShortNumberImport import = ReadShortNumberImport(file);
  if (import.code == kMessageLoadReadFailed) dialogs.ShowError(*this, kMessageLoadReadFailed);
  if (!file.Close()) {
    dialogs.ShowError(*this, kMessageLoadCloseFailed);
    return;
  }
  if (import.code == kMessageLoadReadFailed) return;
  // A line without an entry number, or one more record than the transfer
  // buffer holds, makes the whole file unusable; so does a file without any.
  if (import.code != kMessageNone) {
    dialogs.ShowError(*this, import.code);
    return;
  }
  SendShortNumbers(import.buffer);
}

void ServiceApp::ClearShortNumbers() {
  ShortNumberBuffer buffer;
  for (std::size_t entry = 1; entry <= kShortNumberEntries; ++entry) {
    AppendShortNumberRecord(buffer, ShortNumberLine{std::to_string(entry), "", ""});
  }

  if (Confirm("Clear Short Numbers!")) SendShortNumbers(buffer);
}

void ServiceApp::SendShortNumbers(ShortNumberBuffer& buffer) {
  dialogs.OpenWritingBox();
  MessageCode code = StartExchange(*this, true);
  if (code != kMessageNone) {
    dialogs.ShowError(*this, code);
    dialogs.CloseWritingBox();
    return;
  }
  WriteCaption("Short Numbers");
  nibbleMode = 0;
  maxFrame = kShortNumberMaxFrame;
  byteCount = static_cast<std::uint16_t>(buffer.size);
  dataPtr = std::span(buffer.bytes).first(buffer.size);
  blockId = kShortNumbersBlock;
  code = WriteBlock();
  EndExchange();
  dialogs.CloseWritingBox();
  if (code != kMessageNone) dialogs.ShowError(*this, code);
}

}  // namespace type7402
