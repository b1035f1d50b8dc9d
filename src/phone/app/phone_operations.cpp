#include "phone/app/phone_operations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "phone/app/service_app.h"
#include "phone/memory/data_files.h"
#include "phone/operations/operation_core.h"
#include "phone/operations/outcome_text.h"
#include "phone/short_numbers/short_number_file.h"
#include "platform/base/cp437.h"
#include "ui/input/input_device.h"

namespace type7402 {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// An outcome with what the records lost on the way: "Exported X.TXT; 2
// records skipped (entry 0, 33 digits)".
std::string WithNotes(std::string outcome, const ShortNumberChanges& changes) {
  for (const std::string& note : ChangeNotes(changes)) outcome += "; " + note;
  return outcome;
}

void ShowAndWait(InputDevice& input) {
  input.ShowPointer();
  WaitAnyKey(input);
  input.HidePointer();
}

}  // namespace

void ProgressBox::AreaStarted(OperationArea area, std::uint16_t framesExpected,
                              std::uint32_t lineBytes) {
  if (captions) WriteCaption(video, AreaCaption(area));
  // A read of Country Data or short numbers brings what the telephone holds.
  const bool lengthOpen = verb != "Writing" && (area == OperationArea::kCountryData ||
                                                area == OperationArea::kShortNumbers);
  status.AreaStarted(std::string(verb) + " " + std::string(AreaCaption(area)), framesExpected,
                     lineBytes, 0, lengthOpen);
}

void ProgressBox::Compared(const CompareVerdicts& verdicts) {
  for (int i = 0; i < 5; ++i) video.Write(kLineEnd);
  video.GotoXY(1, 1);
  for (const std::string_view line : VerdictLines(verdicts)) {
    video.Write(line);
    video.Write(kLineEnd);
  }
  video.GotoXY(1, 5);
  video.Write("Press Any Key ... ");
}

void WriteCaption(VideoMemory& video, std::string_view caption) {
  video.GotoXY(9, 1);
  video.Write(caption);
  video.ClrEol();
  video.GotoXY(16, 4);
}

void ServiceApp::ReadPhone(AreaSet areas) {
  dialogs.OpenReadingBox();
  ProgressBox box(*screen.video, status, "Reading");
  const OperationResult result = ReadOperation(link, memory, areas, box);
  RecordOperation(Operation("read", result.code), result.reason);
  if (result.code == MessageCode::kNone) {
    MarkUnmodified(areas);
    SetSource(areas, AreaSource::kRead);
    FinishTimed("Read");
  } else {
    status.Finish(FailureOutcome("Read", result.code, result.reason));
    dialogs.ShowError(result.code);
  }
  dialogs.CloseReadingBox();
}

void ServiceApp::ProgramPhone(AreaSet areas) {
  // Texts nothing held would blank the telephone's: asked before the
  // usual question.
  if (areas.Contains(kAreaAlternativeTexts) && !TextsHeld() && !ConfirmBlankTexts(true)) return;
  if (!Confirm("Program mobile telephone!")) return;

  dialogs.OpenWritingBox();
  ProgressBox box(*screen.video, status, "Writing");
  const OperationResult result = ProgramOperation(link, memory, areas, box);
  RecordOperation(Operation("program", result.code), result.reason);
  if (result.code == MessageCode::kNone) {
    MarkUnmodified(areas);
    FinishTimed("Programmed");
  } else {
    status.Finish(FailureOutcome("Program", result.code, result.reason));
    dialogs.ShowError(result.code);
  }
  dialogs.CloseWritingBox();
}

void ServiceApp::ComparePhone(AreaSet areas) {
  dialogs.OpenComparingBox();
  // The verdicts go into the box before the exchange ends.
  ProgressBox box(*screen.video, status, "Comparing");
  box.captions = false;
  const CompareResult result = CompareOperation(link, memory, areas, box);
  OperationRecord record = Operation("compare", result.code);
  if (result.code == MessageCode::kNone) record.verdicts = result.verdicts;
  RecordOperation(std::move(record), result.reason);
  if (result.code == MessageCode::kNone) {
    const CompareVerdicts& v = result.verdicts;
    if (v.AllMatch()) {
      FinishTimed("Compared: match");
    } else if (v.difference) {
      status.Finish(DifferenceOutcome(*v.difference));
    } else {
      FinishTimed("Compared: differs");
    }
    ShowAndWait(input);
  } else {
    status.Finish(FailureOutcome("Compare", result.code, result.reason));
    dialogs.ShowError(result.code);
  }
  dialogs.CloseComparingBox();
}

void ServiceApp::ShowEsn() {
  dialogs.OpenReadingBox();
  ProgressBox box(*screen.video, status, "Reading");
  const EsnResult result = EsnOperation(link, box);
  OperationRecord record = Operation("esn", result.code);
  if (result.code == MessageCode::kNone) record.esn = EsnDecimal(result.esn);
  RecordOperation(std::move(record), result.reason);
  status.Finish(result.code == MessageCode::kNone
                    ? "ESN " + EsnDecimal(result.esn)
                    : FailureOutcome("ESN", result.code, result.reason));
  if (result.code == MessageCode::kNone) {
    const std::string& esn = result.esn;
    VideoMemory& video = *screen.video;
    video.Write(kLineEnd);
    video.Write("The ESN in the telephone is");
    video.Write(kLineEnd);
    video.Write("Dec. : " + EsnDecimal(esn));
    video.Write(kLineEnd);
    video.Write("Hex. : Not readable");
    video.Write(kLineEnd);
    video.Write("Press Any Key ... ");
    ShowAndWait(input);
  } else {
    dialogs.ShowError(result.code);
  }
  dialogs.CloseReadingBox();
}

void ServiceApp::ShowAbout() {
  static constexpr std::array<std::string_view, 9> kLines = {
      " Service Program ETACS Products for ", "                                    ",
      "      ETACS Pocket Type 7402        ", "                                    ",
      "      with Alternative Texts        ", "                                    ",
      "   For authorised service staff:    ", "   read, program, compare, save.    ",
      "          Press Any Key ... ",
  };
  dialogs.OpenAboutBox(" ABOUT ");
  VideoMemory& video = *screen.video;
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    video.Write(kLines[i]);
    if (i + 1 < kLines.size()) video.Write(kLineEnd);
  }
  ShowAndWait(input);
  dialogs.CloseAboutBox();
}

// Short numbers between the telephone and a text file.
void ServiceApp::ExportShortNumbers() {
  const FileNameAnswer answer = AskFileName(true, FileNameKind::kShortNumbers);
  if (!answer.accepted) return;
  if (FileExists(answer.name) && !ConfirmOverwrite()) return;

  dialogs.OpenReadingBox();
  ProgressBox box(*screen.video, status, "Reading");
  const ShortNumberReceipt receipt = ExportOperation(link, box);
  MessageCode code = receipt.code;
  std::string reason = receipt.reason;
  if (code == MessageCode::kNone) {
    const FileResult saved = SaveShortNumberFile(answer.name, receipt.lines);
    code = saved.code;
    reason = saved.failure.Reason();
    status.Finish(code == MessageCode::kNone
                      ? WithNotes("Exported " + Cp437ToUtf8(answer.name), receipt.changes)
                      : FileFailureOutcome("SAVE", saved.failure, code));
  } else {
    status.Finish(FailureOutcome("Export", code, receipt.reason));
  }
  RecordOperation(Operation("export", code, {Cp437ToUtf8(answer.name)}), reason);
  if (code != MessageCode::kNone) dialogs.ShowError(code);
  dialogs.CloseReadingBox();
}

void ServiceApp::ImportShortNumbers() {
  const FileNameAnswer answer = AskFileName(false, FileNameKind::kShortNumbers);
  if (!answer.accepted) return;
  const ShortNumberFileLoad load = LoadShortNumberFile(answer.name);
  if (!load.failures.empty()) {
    const FileResult& first = load.failures.front();
    status.SetOutcome(FileFailureOutcome("LOAD", first.failure, first.code));
  }
  for (const FileResult& failure : load.failures) dialogs.ShowError(failure.code);
  if (!load.failures.empty()) return;
  const ShortNumberBuffer& buffer = load.records;
  SendShortNumbers(
      [this, &buffer](OperationObserver& box) { return ImportOperation(link, buffer, box); },
      "Import", WithNotes("Imported " + std::to_string(buffer.records) + " numbers", load.changes),
      Operation("import", MessageCode::kNone, {Cp437ToUtf8(answer.name)}));
}

void ServiceApp::ClearShortNumbers() {
  if (Confirm("Clear Short Numbers!")) {
    SendShortNumbers([this](OperationObserver& box) { return ClearOperation(link, box); }, "Clear",
                     "Cleared", Operation("clear", MessageCode::kNone));
  }
}

void ServiceApp::SendShortNumbers(
    const std::function<OperationResult(OperationObserver&)>& operation, std::string_view name,
    std::string done, OperationRecord record) {
  dialogs.OpenWritingBox();
  ProgressBox box(*screen.video, status, "Writing");
  const OperationResult result = operation(box);
  record.code = result.code;
  RecordOperation(std::move(record), result.reason);
  status.Finish(result.code == MessageCode::kNone
                    ? std::move(done)
                    : FailureOutcome(name, result.code, result.reason));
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

void ServiceApp::RecordOperation(OperationRecord record, std::string_view reason) {
  if (recorder == nullptr) return;
  record.device = Port().device;
  if (record.code != MessageCode::kNone) {
    const std::string lost = LostReason();
    record.reason = lost.empty() ? std::string(reason) : lost;
  }
  recorder->Record(record);
}

}  // namespace type7402
