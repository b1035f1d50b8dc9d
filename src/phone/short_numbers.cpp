/*
 * Runs the export, import and clearing of short numbers from the question to the final message.
 * Export has the telephone's lines complete before it writes the file; import reads and checks the
 * whole file before the Writing box opens, so a refused file never starts a transfer. Import and
 * clear share SendShortNumbers, which takes the transfer as a callable. An outcome is put on the
 * status line before its error box appears.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "phone/data_files.h"
#include "phone/operation_core.h"
#include "phone/phone_operations.h"
#include "phone/service_app.h"
#include "phone/short_number_file.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/services.h"

namespace type7402 {

void ServiceApp::ExportShortNumbers() {
  const FileNameAnswer answer = AskFileName(true, FileNameKind::kShortNumbers);
  if (!answer.accepted) return;
  if (FileExists(answer.name) && !ConfirmOverwrite()) return;

  dialogs.OpenReadingBox();
  ProgressBox box(status, "Reading");
  const ShortNumberReceipt receipt = ExportOperation(link, box);
  MessageCode code = receipt.code;
  if (code == MessageCode::kNone) {
    const FileResult saved = SaveShortNumberFile(answer.name, receipt.lines);
    code = saved.code;
    status.Finish(code == MessageCode::kNone
                      ? "Exported " + Cp437ToUtf8(answer.name)
                      : FileFailureOutcome("SAVE", saved.path, saved.error, code));
  } else {
    status.Finish(FailedOutcome("Export", code));
  }
  // Covers a failed transfer and a failed save alike, while the Reading box is still open.
  if (code != MessageCode::kNone) dialogs.ShowError(code);
  dialogs.CloseReadingBox();
}

void ServiceApp::ImportShortNumbers() {
  const FileNameAnswer answer = AskFileName(false, FileNameKind::kShortNumbers);
  if (!answer.accepted) return;
  const ShortNumberFileLoad load = LoadShortNumberFile(answer.name);
  if (!load.failures.empty()) {
    const FileResult& first = load.failures.front();
    status.SetOutcome(FileFailureOutcome("LOAD", first.path, first.error, first.code));
  }
  // A failed read and a failed close each get their own box, though the status line names only the
  // first.
  for (const FileResult& failure : load.failures) dialogs.ShowError(failure.code);
  if (!load.failures.empty()) return;
  const ShortNumberBuffer& buffer = load.records;
  // `buffer` is captured by reference, which holds because the transfer is over before
  // SendShortNumbers returns.
  SendShortNumbers(
      [this, &buffer](OperationObserver& box) { return ImportOperation(link, buffer, box); },
      "Import", "Imported " + std::to_string(buffer.records) + " numbers");
}

void ServiceApp::ClearShortNumbers() {
  if (Confirm("Clear Short Numbers!")) {
    SendShortNumbers([this](OperationObserver& box) { return ClearOperation(link, box); }, "Clear",
                     "Cleared");
  }
}

void ServiceApp::SendShortNumbers(
    const std::function<OperationResult(OperationObserver&)>& operation, std::string_view name,
    std::string done) {
  dialogs.OpenWritingBox();
  ProgressBox box(status, "Writing");
  const OperationResult result = operation(box);
  status.Finish(result.code == MessageCode::kNone ? std::move(done)
                                                  : FailedOutcome(name, result.code));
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
