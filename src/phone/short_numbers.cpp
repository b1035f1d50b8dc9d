#include <cstdint>
#include <string>
#include <string_view>

#include "phone/data_files.h"
#include "phone/phone_operations.h"
#include "phone/service_app.h"
#include "phone/short_number_file_reader.h"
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
  MessageCode code = StartExchange(link, true);
  ShortNumberBuffer buffer;
  if (code == kMessageNone) {
    WriteCaption("Short Numbers");
    const TransferResult read = link.ReadBlock(ReadRequest{kShortNumbersBlock, false, buffer.bytes});
    code = read.code;
    buffer.size = read.bytes;
    buffer.records = read.frames;
    link.EndExchange();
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
  if (code != kMessageNone) dialogs.ShowError(code);
  dialogs.CloseReadingBox();
}

void ServiceApp::ImportShortNumbers() {
  const FileNameAnswer answer = AskFileName(false, FileNameKind::kShortNumbers);
  if (!answer.accepted) return;
  DosInputFile file;
  if (!file.Open(answer.name)) {
    dialogs.ShowError(kMessageLoadOpenFailed);
    return;
  }

  ShortNumberBuffer buffer;
  ShortNumberFileReader reader(file);
  bool readError = false;
  bool formatError = false;
  std::string line;
  for (;;) {
    const ShortNumberFileReader::Result result = reader.ReadLine(line);
    if (result == ShortNumberFileReader::Result::kEnd) break;
    if (result == ShortNumberFileReader::Result::kError) {
      dialogs.ShowError(kMessageLoadReadFailed);
      readError = true;
      break;
    }
    // A line without an entry number, or one more record than the transfer
    // buffer holds, makes the whole file unusable.
    if (!AppendShortNumberRecord(buffer, ParseShortNumberLine(line))) {
      formatError = true;
      break;
    }
  }
  if (!file.Close()) {
    dialogs.ShowError(kMessageLoadCloseFailed);
    return;
  }
  if (readError) return;
  if (formatError) {
    dialogs.ShowError(kMessageLoadFileError);
    return;
  }
  if (buffer.records == 0) {
    dialogs.ShowError(kMessageNoShortNumbers);
    return;
  }
  SendShortNumbers(buffer);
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
  MessageCode code = StartExchange(link, true);
  if (code != kMessageNone) {
    dialogs.ShowError(code);
    dialogs.CloseWritingBox();
    return;
  }
  WriteCaption("Short Numbers");
  code = link.WriteBlock(WriteRequest{kShortNumbersBlock, false, kShortNumberMaxFrame, buffer.Used()})
             .code;
  link.EndExchange();
  dialogs.CloseWritingBox();
  if (code != kMessageNone) dialogs.ShowError(code);
}

}  // namespace type7402
