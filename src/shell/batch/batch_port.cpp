#include "shell/batch/batch_port.h"

#include <cctype>
#include <optional>

#include "link/protocol/phone_link.h"
#include "link/trace/trace_writer.h"
#include "messages/message_code.h"
#include "phone/memory/data_files.h"
#include "phone/operations/difference_list.h"
#include "phone/operations/operation_core.h"
#include "phone/short_numbers/short_number_file.h"
#include "platform/base/error_text.h"
#include "platform/base/remote_port_url.h"
#include "platform/serial/port_diagnosis.h"
#include "platform/serial/serial_by_id.h"
#include "platform/serial/termios_serial_driver.h"
#include "platform/services.h"
#include "shell/file_tools/file_failure_line.h"

namespace type7402 {
namespace {

constexpr std::uint8_t kBatchPortNumber = 1;

// The name the kind of a saved file is chosen from: upper-cased as the
// prompt would have given it.
std::string UpperCased(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string_view ActionOf(BatchVerb verb) {
  switch (verb) {
    case BatchVerb::kProgram:
    case BatchVerb::kImport:
    case BatchVerb::kClear:
      return "Writing";
    case BatchVerb::kCompare:
      return "Comparing";
    case BatchVerb::kRead:
    case BatchVerb::kEsn:
    case BatchVerb::kExport:
      return "Reading";
  }
  return {};
}

bool Writes(BatchVerb verb) { return ActionOf(verb) == "Writing"; }

// A trace writer's lines, handed to the port's output.
class TraceToOutput final : public TraceSink {
 public:
  explicit TraceToOutput(BatchPortOutput& givenOutput) : output(givenOutput) {}
  void WriteLine(std::string_view line) override { output.Trace(line); }
  void NothingBefore(std::uint64_t ms) override { output.TraceNothingBefore(ms); }

 private:
  BatchPortOutput& output;
};

// The ESN read first for --esn: into the outcome, or the failure said.
bool ReadEsnFirst(const BatchJob& job, PhoneLink& link, BatchPortOutput& output,
                  PortOutcome& outcome, OperationObserver& progress) {
  const EsnResult esn = EsnOperation(link, progress);
  if (esn.code != MessageCode::kNone) {
    outcome.message = MessageText(esn.code);
    output.Error("type7402: " + job.device + ": " + outcome.message);
    return false;
  }
  outcome.esn = EsnDecimal(esn.esn);
  return true;
}

// What a stopped command leaves: a write cut short leaves the telephone
// with part of the new data, a read leaves no FILE.
std::string StopLine(const BatchJob& job, const OperationResult& result) {
  if (!result.started) return "Stopped before the exchange began.";
  std::string line = "Stopped; the exchange was ended";
  if (Writes(job.verb)) {
    line += result.code == MessageCode::kNone ? " after all the new data was written"
                                              : "; the telephone may hold part of the new data";
  } else if (job.verb == BatchVerb::kRead || job.verb == BatchVerb::kExport) {
    line += "; " + job.file + " not written";
  }
  return line + ".";
}

// The records an export or import skipped or shortened, counted on the
// device's lines; the status stays as it is.
void Notes(const BatchJob& job, const ShortNumberChanges& changes, BatchPortOutput& output) {
  for (const std::string& note : ChangeNotes(changes)) {
    output.Error("type7402: " + job.device + ": " + note);
  }
}

}  // namespace

AreaSet BatchAreas(const BatchCommand& command) {
  switch (command.verb) {
    case BatchVerb::kRead:
      if (command.files.empty() ||
          UpperCased(command.files.front()).find(".CNF") == std::string::npos) {
        return kReadAreas;
      }
      return {kAreaCustomerData, kAreaCountryData, kAreaAlternativeTexts};
    case BatchVerb::kProgram:
      return command.noTexts ? AreaSet{kAreaCustomerData, kAreaCountryData} : kProgramAreas;
    case BatchVerb::kCompare:
      return kCompareAreas;
    case BatchVerb::kEsn:
    case BatchVerb::kExport:
    case BatchVerb::kImport:
    case BatchVerb::kClear:
      break;
  }
  return {};
}

namespace {

// What an operation brought, whichever it was.
struct ExchangeOutcome {
  OperationResult result;
  CompareResult compared;
  EsnResult esn;
  ShortNumberReceipt receipt;
};

ExchangeOutcome RunOperation(const BatchJob& job, PhoneLink& link, MemoryImage& memory,
                             OperationObserver& progress) {
  ExchangeOutcome outcome;
  OperationResult& result = outcome.result;
  switch (job.verb) {
    case BatchVerb::kRead:
      result = ReadOperation(link, memory, job.areas, progress);
      break;
    case BatchVerb::kProgram:
      result = ProgramOperation(link, memory, job.areas, progress);
      break;
    case BatchVerb::kCompare:
      outcome.compared = CompareOperation(link, memory, job.areas, progress);
      result = outcome.compared;
      break;
    case BatchVerb::kEsn:
      outcome.esn = EsnOperation(link, progress);
      result = outcome.esn;
      break;
    case BatchVerb::kExport:
      outcome.receipt = ExportOperation(link, progress);
      result = outcome.receipt;
      break;
    case BatchVerb::kImport:
      if (job.records != nullptr) result = ImportOperation(link, *job.records, progress);
      break;
    case BatchVerb::kClear:
      result = ClearOperation(link, progress);
      break;
  }
  return outcome;
}

// A telephone whose last exchange was cut off at once (a second stop
// signal, a killed command) may still be sending the rest of a frame, or
// skipping what it hears until the end byte of a block it was receiving,
// and takes the first test-mode request as part of that exchange. When the
// request goes unanswered but the line was not silent, the line is left to
// fall quiet (longer than the telephone waits for a byte; bounded, as a
// display stream never does) and the telephone is given its end of exchange
// before a second request. A line that gave not one byte holds a telephone
// switched off (or no cable): that is said at once.
constexpr std::uint16_t kQuietTicks = 27;          // about 1.5 s
constexpr std::uint16_t kMostQuietWaitTicks = 55;  // about 3 s

void EndCutExchange(PhoneLink& link, Clock& clock) {
  const std::uint16_t start = clock.Ticks();
  std::uint8_t byte = 0;
  while (link.Protocol().ReceiveWithTimeout(kQuietTicks, byte) &&
         static_cast<std::uint16_t>(clock.Ticks() - start) < kMostQuietWaitTicks) {
  }
  link.Protocol().EndExchange();
}

bool StopAsked(const BatchJob& job) { return job.stop != nullptr && job.stop->load(); }

// The line (and hint) of an exchange that failed; the status it gives.
int ReportFailure(const BatchJob& job, SerialDriver& driver, const PhoneLink& link,
                  const OperationResult& result, BatchPortOutput& output, PortOutcome& outcome) {
  outcome.message = MessageText(result.code);
  if (link.Port().DeviceLost()) {
    outcome.reason = driver.LineFailure(kBatchPortNumber);
    if (outcome.reason.empty()) outcome.reason = LostDeviceReason(job.device);
    output.Error("type7402: " + job.device + ": " + outcome.message + " (" + outcome.reason + ")");
    return kBatchTransferFailed;
  }
  // A remote port whose server answers late too: the network is to blame.
  const bool late =
      result.code == MessageCode::kNoResponse || result.code == MessageCode::kReceiveError ||
      result.code == MessageCode::kUnexpectedResponse ||
      result.code == MessageCode::kWriteDataError || result.code == MessageCode::kNoSerialNumber;
  const std::string slowNetwork = late ? driver.SlowNetwork(kBatchPortNumber) : std::string();
  if (!slowNetwork.empty()) {
    outcome.reason = slowNetwork;
    output.Error("type7402: " + job.device + ": " + outcome.message + " (" + slowNetwork + ")");
    return kBatchTransferFailed;
  }
  outcome.reason = result.reason;
  std::string line = "type7402: " + job.device + ": " + outcome.message;
  if (!result.reason.empty() && !result.noByteBack) line += " (" + result.reason + ")";
  output.Error(line);
  if (result.noByteBack) {
    output.Error("type7402: hint: no byte came back from " + job.device +
                 ": check that the telephone is switched on and its cable plugged in; "
                 "--trace=FILE records the line");
  }
  return BatchStatus(result.code);
}

}  // namespace

int RunBatchExchange(const BatchJob& job, const Services& services, PhoneLink& link,
                     MemoryImage& memory, BatchPortOutput& output, PortOutcome& outcome) {
  BatchProgress progress(
      ActionOf(job.verb), Writes(job.verb),
      [&output](const ProgressReport& report) { output.Progress(report); },
      MillisecondsSinceNow(*services.clock));
  ExchangeOutcome exchange = RunOperation(job, link, memory, progress);
  if (exchange.result.code == MessageCode::kNoResponse && !exchange.result.noByteBack &&
      !StopAsked(job) && !link.Port().DeviceLost()) {
    EndCutExchange(link, *services.clock);
    exchange = RunOperation(job, link, memory, progress);
  }
  const OperationResult& result = exchange.result;
  const CompareResult& compared = exchange.compared;
  const EsnResult& esn = exchange.esn;
  const ShortNumberReceipt& receipt = exchange.receipt;

  const bool lost = result.code != MessageCode::kNone && link.Port().DeviceLost();
  // A transfer cut short by a signal fails as a bad frame would; saying so
  // would mislead, so a stop says what it leaves instead.
  if (StopAsked(job) && !lost) {
    outcome.message = StopLine(job, result);
    output.Error("type7402: " + job.device + ": " + outcome.message);
    return BatchStatus(result.code);
  }
  if (result.code != MessageCode::kNone)
    return ReportFailure(job, *services.serial, link, result, output, outcome);

  FileResult saved;
  switch (job.verb) {
    case BatchVerb::kRead:
      saved = SaveDataFile(memory, job.file, kStationAreas, UpperCased(job.file));
      break;
    case BatchVerb::kExport:
      saved = SaveShortNumberFile(job.file, receipt.lines);
      break;
    case BatchVerb::kCompare:
      outcome.verdicts = compared.verdicts;
      outcome.listDifferences = job.listDifferences;
      for (const std::string_view line : VerdictLines(compared.verdicts)) {
        output.Out(std::string(line));
      }
      if (job.listDifferences) {
        if (compared.verdicts.programmed) output.Out(ProgrammedLine(*compared.verdicts.programmed));
        for (const CompareDifference& byte : compared.verdicts.differences) {
          output.Out(DifferenceLine(byte));
        }
      }
      return compared.verdicts.AllMatch() ? kBatchDone : kBatchDiffers;
    case BatchVerb::kEsn:
      outcome.esn = EsnDecimal(esn.esn);
      output.Out(outcome.esn);
      return kBatchDone;
    case BatchVerb::kImport:
      Notes(job, job.importChanges, output);
      return kBatchDone;
    case BatchVerb::kProgram:
    case BatchVerb::kClear:
      return kBatchDone;
  }
  outcome.file = job.file;
  if (saved.code != MessageCode::kNone) {
    outcome.message = job.file + ": " + MessageText(saved.code);
    if (saved.failure.error != 0) outcome.reason = ErrorText(saved.failure.error);
    output.Error(FileFailureLine(job.file, saved.code, saved.failure));
    return BatchStatus(saved.code);
  }
  Notes(job, receipt.changes, output);
  return kBatchDone;
}

namespace {

int RunPortExchange(const BatchJob& job, Clock& clock, WaitSources& waits, MemoryImage& memory,
                    BatchPortOutput& output, PortOutcome& outcome) {
  TermiosSerialDriver driver(waits, &clock);
  driver.SetDevicePath(kBatchPortNumber, job.device);
  const Services services{.serial = &driver, .clock = &clock};
  PhoneLink link{services};
  link.Protocol().SetDelayFactor(job.delayFactor);
  link.Protocol().SetStopFlag(job.stop);
  TraceToOutput traceLines(output);
  std::optional<TraceWriter> trace;
  if (job.traceClock) {
    trace.emplace(traceLines, job.traceClock, job.traceDevice);
    link.Port().AddListener(&*trace);
  }
  if (!link.Port().OpenPort(kBatchPortNumber)) {
    const CallResult& failure = link.Port().OpenFailure();
    // A remote port's failure is the network's or its server's: its reason
    // says whose, and no local device is there to give hints about.
    const PortDiagnosis diagnosis = IsRemotePort(job.device)
                                        ? PortDiagnosis{failure.Reason(), {}}
                                        : DiagnosePortFailure(job.device, failure.error, "--port",
                                                              SystemRoots{}, CurrentUserGroups());
    outcome.message = MessageText(MessageCode::kPortOpenFailed);
    std::string line = "type7402: " + job.device + ": " + outcome.message;
    if (failure.error != 0) {
      outcome.reason = diagnosis.reason;
      line += " (" + diagnosis.reason + ")";
    }
    output.Error(line);
    for (const std::string& hint : diagnosis.hints) output.Error("type7402: hint: " + hint);
    return kBatchPortFailed;
  }
  // The ESN first is an exchange of its own, with no progress of its own.
  OperationObserver unobserved;
  const bool esnFirst = job.readEsn && job.verb != BatchVerb::kEsn;
  const int status = esnFirst && !ReadEsnFirst(job, link, output, outcome, unobserved)
                         ? kBatchTransferFailed
                         : RunBatchExchange(job, services, link, memory, output, outcome);
  link.Port().ClosePort();
  if (trace) {
    link.Port().RemoveListener(&*trace);
    trace->Finish();
  }
  return status;
}

}  // namespace

int RunBatchPort(const BatchJob& job, Clock& clock, WaitSources& waits, MemoryImage& memory,
                 BatchPortOutput& output) {
  PortOutcome outcome;
  outcome.device = job.device;
  outcome.byId = ByIdLinkOf(SystemRoots{}, job.device);
  outcome.command = std::string(BatchVerbName(job.verb));
  outcome.files = job.files;
  outcome.status = RunPortExchange(job, clock, waits, memory, output, outcome);
  output.Outcome(outcome);
  return outcome.status;
}

}  // namespace type7402
