#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "phone/data_files.h"
#include "phone/operation_core.h"
#include "phone/phone_operations.h"
#include "phone/service_app.h"
#include "phone/short_number_file_reader.h"
#include "platform/dos_files.h"
#include "platform/services.h"

namespace type7402 {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void ServiceApp::ExportShortNumbers() {
  const FileNameAnswer answer = AskFileName(true, FileNameKind::kShortNumbers);
  if (!answer.accepted) return;
  if (FileExists(answer.name) && !ConfirmOverwrite()) return;

  dialogs.OpenReadingBox();
  ProgressBox box;
  const ShortNumberReceipt receipt = ExportOperation(link, box);
  MessageCode code = receipt.code;
  if (code == MessageCode::kNone) {
    std::string text;
    for (const auto& line : receipt.lines) {
      text.append(line.begin(), line.end());
      text += kLineEnd;
    }
    DosOutputFile file;
    if (!file.Create(answer.name)) {
      code = MessageCode::kSaveOpenFailed;
    } else if (!file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
      code = MessageCode::kSaveWriteFailed;
    } else if (!file.Commit()) {
      code = MessageCode::kSaveCloseFailed;
    }
  }
  if (code != MessageCode::kNone) dialogs.ShowError(code);
  dialogs.CloseReadingBox();
}

void ServiceApp::ImportShortNumbers() {
  const FileNameAnswer answer = AskFileName(false, FileNameKind::kShortNumbers);
  if (!answer.accepted) return;
  DosInputFile file;
  if (!file.Open(answer.name)) {
    dialogs.ShowError(MessageCode::kLoadOpenFailed);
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
      dialogs.ShowError(MessageCode::kLoadReadFailed);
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
    dialogs.ShowError(MessageCode::kLoadCloseFailed);
    return;
  }
  if (readError) return;
  if (formatError) {
    dialogs.ShowError(MessageCode::kLoadFileError);
    return;
  }
  if (buffer.records == 0) {
    dialogs.ShowError(MessageCode::kNoShortNumbers);
    return;
  }
  SendShortNumbers([this, &buffer](OperationObserver& box) {
    return ImportOperation(link, buffer, box);
  });
}

void ServiceApp::ClearShortNumbers() {
  if (Confirm("Clear Short Numbers!")) {
    SendShortNumbers([this](OperationObserver& box) { return ClearOperation(link, box); });
  }
}

void ServiceApp::SendShortNumbers(
    const std::function<OperationResult(OperationObserver&)>& operation) {
  dialogs.OpenWritingBox();
  ProgressBox box;
  const OperationResult result = operation(box);
  // A telephone that never took part is reported in the box, a failed
  // transfer after it has closed.
  if (!result.started) {
    dialogs.ShowError(result.code);
    dialogs.CloseWritingBox();
    return;
  }
  dialogs.CloseWritingBox();
  if (result.code != MessageCode::kNone) dialogs.ShowError(result.code);
}

}  // namespace type7402
