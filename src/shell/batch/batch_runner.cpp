#include "shell/batch/batch_runner.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "messages/message_code.h"
#include "phone/memory/data_files.h"
#include "phone/short_numbers/short_number_file.h"
#include "platform/base/error_text.h"
#include "platform/base/outside_text.h"
#include "platform/base/utf8.h"
#include "platform/process/error_stream.h"
#include "platform/process/standard_output.h"
#include "platform/process/stop_signals.h"
#include "platform/process/worker_processes.h"
#include "platform/serial/device_identity.h"
#include "platform/serial/termios_serial_driver.h"
#include "shell/batch/batch_port.h"
#include "shell/batch/protocol_trace.h"
#include "shell/file_tools/file_failure_line.h"
#include "shell/service_log/json_value.h"
#include "shell/service_log/port_outcome.h"
#include "shell/service_log/service_log.h"

namespace type7402 {
namespace {

constexpr std::string_view kConfigurationName = "TYPE7402.CNF";
constexpr int kSignalStatusBase = 128;
// After a stop signal every port must have ended its exchange by then.
constexpr std::uint64_t kStopGraceUs = 9'500'000;
constexpr std::uint64_t kUsPerSecond = 1'000'000;
constexpr int kProgressTickMs = 1000;
constexpr std::string_view kStoppingLine =
    "type7402: stopping after the current frame (again to stop at once)";
// Cursor to the block's first line, then everything below it cleared.
constexpr std::string_view kEraseBlock = "\r\x1b[J";

// Lines from a port's process: a kind letter, a tab, the rest.
constexpr char kProgressLine = 'P';
constexpr char kOutLine = 'O';
constexpr char kErrorLine = 'E';
constexpr char kTraceLine = 'T';
constexpr char kOutcomeLine = 'R';
constexpr char kTraceTimeLine = 't';  // no trace line earlier than these ms will follow

class ChannelOutput final : public BatchPortOutput {
 public:
  explicit ChannelOutput(WorkerChannel& givenChannel) : channel(givenChannel) {}
  void Progress(const ProgressReport& report) override {
    Send(kProgressLine, EncodeProgress(report));
  }
  // A line holds outside text (device and file names) escaped, so it stays
  // one line on the channel and on the terminal.
  void Out(const std::string& line) override { Send(kOutLine, Escaped(line)); }
  void Error(const std::string& line) override { Send(kErrorLine, Escaped(line)); }
  // The channel carries lines: the trace line goes without its line end.
  void Trace(std::string_view lines) override {
    for (std::size_t start = 0; start < lines.size();) {
      const std::size_t end = std::min(lines.find('\n', start), lines.size());
      const std::string_view line = lines.substr(start, end - start);
      traceSentMs = std::max(traceSentMs, TraceMerge::LineMs(line));
      Send(kTraceLine, std::string(line));
      start = end + 1;
    }
  }
  // A line's own time says as much: only a later time is worth a line.
  void TraceNothingBefore(std::uint64_t ms) override {
    if (ms <= traceSentMs) return;
    traceSentMs = ms;
    Send(kTraceTimeLine, std::to_string(ms));
  }
  void Outcome(const PortOutcome& outcome) override {
    Send(kOutcomeLine, JsonLine(OutcomeRecord(outcome)));
  }

 private:
  void Send(char kind, const std::string& text) { channel.Send(std::string{kind, '\t'} + text); }
  WorkerChannel& channel;
  std::uint64_t traceSentMs = 0;
};

constexpr std::string_view kNoTextsRefusal =
    "type7402: program would send blank Alternative Texts: no FILE holds texts (all blank counts "
    "as none), nor a TYPE7402.CNF here; give them with --texts=FILE, leave them out with "
    "--no-texts, or send them blank with --blank-texts";

// The Alternative Texts of a texts or configuration file into memory; the
// refusal line, or empty. Texts all blank are refused unless `blankMeant`.
std::string LoadTexts(const std::string& file, MemoryImage& memory, Calendar& calendar,
                      bool blankMeant) {
  auto scratch = std::make_unique<MemoryImage>();
  const DataFileLoad loaded = LoadDataFile(*scratch, file, calendar, DateStamp::kAsStored);
  if (loaded.code != MessageCode::kNone) {
    return DataFileFailureLine(file, loaded.code, loaded.failure);
  }
  if (!loaded.areas.Contains(kAreaAlternativeTexts)) {
    return "type7402: " + file + ": holds no Alternative Texts (--texts takes a texts or " +
           "configuration file)";
  }
  if (AllBlank(scratch->alternativeTexts) && !blankMeant) {
    return "type7402: " + file + ": its Alternative Texts are all blank; --blank-texts sends " +
           "them so, --no-texts leaves them out";
  }
  memory.alternativeTexts = scratch->alternativeTexts;
  return {};
}

// Memory and records as the command starts. Only program and compare use
// memory: for them TYPE7402.CNF when it is here, then each FILE in order,
// then the texts of --texts; a program that would send texts no file held
// is refused: the last file with texts decides, and texts all blank are
// none, unless --blank-texts says they are meant. The other commands never
// read TYPE7402.CNF, so a damaged one cannot stop them. The refusal line,
// or empty.
std::string PrepareInputs(const BatchCommand& command, MemoryImage& memory,
                          ShortNumberBuffer& records, ShortNumberChanges& changes,
                          Calendar& calendar) {
  const BatchVerb verb = command.verb;
  if (verb == BatchVerb::kImport) {
    const ShortNumberFileLoad load = LoadShortNumberFile(command.files.front());
    if (!load.failures.empty())
      return FileFailureLine(command.files.front(), load.failures.front().code,
                             load.failures.front().failure);
    records = load.records;
    changes = load.changes;
    return {};
  }
  if (verb != BatchVerb::kProgram && verb != BatchVerb::kCompare) return {};
  // Loading a configuration file stamps its date from the calendar.
  // The stamp marks a programming: a comparison takes the files as stored.
  const DateStamp stamp = verb == BatchVerb::kCompare ? DateStamp::kAsStored : DateStamp::kToday;
  bool textsHeld = false;
  if (FileExists(kConfigurationName)) {
    const DataFileLoad loaded = LoadDataFile(memory, kConfigurationName, calendar, stamp);
    if (loaded.code != MessageCode::kNone)
      return FileFailureLine(kConfigurationName, loaded.code, loaded.failure);
    textsHeld = loaded.areas.Contains(kAreaAlternativeTexts) && !AllBlank(memory.alternativeTexts);
  }
  for (const std::string& file : command.files) {
    const DataFileLoad loaded = LoadDataFile(memory, file, calendar, stamp);
    if (loaded.code != MessageCode::kNone)
      return DataFileFailureLine(file, loaded.code, loaded.failure);
    // A later file's texts replace an earlier one's.
    if (loaded.areas.Contains(kAreaAlternativeTexts)) {
      textsHeld = !AllBlank(memory.alternativeTexts);
    }
  }
  if (verb != BatchVerb::kProgram) return {};
  if (!command.textsFile.empty()) {
    return LoadTexts(command.textsFile, memory, calendar, command.blankTexts);
  }
  if (!textsHeld && !command.noTexts && !command.blankTexts) return std::string(kNoTextsRefusal);
  return {};
}

// A second signal ends everything at once.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): a signal
// handler can reach only static storage. Read there, so it is a lock-free
// atomic.
std::atomic<bool> progressShown{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
void EndAtOnce() {
  WorkerProcesses::EndAllAtOnce();
  if (progressShown) WriteErrorStream(kEraseBlock);
}

// What the parent knows of one port.
struct PortState {
  std::string device;
  std::optional<ProgressReport> progress;
  std::uint64_t reportedAtUs = 0;  // on the clock's NowUs time line
  std::vector<std::string> out;
  // The port's outcome as its process reported it; none when it never did.
  std::optional<Json> record;
  bool ended = false;
  int status = 0;
  std::size_t traceSource = 0;  // its lines' source in the trace's merge
};

// The outcome of a port, also of one whose process never said it.
Json RecordOf(const PortState& port, const BatchCommand& command) {
  if (port.record) return *port.record;
  PortOutcome outcome;
  outcome.device = port.device;
  outcome.command = std::string(BatchVerbName(command.verb));
  outcome.files = command.files;
  outcome.status = port.status;
  outcome.message = "the port's run ended without a result";
  return OutcomeRecord(outcome);
}

// The first `width` characters of a line.
std::string FirstColumns(const std::string& line, std::size_t width) {
  return std::string(Utf8Prefix(line, width));
}

// The ports' output: stderr lines as they come, above the progress block
// when there is one; stdout lines port by port in the order given, each
// port's lines together once it and every port before it have ended.
class BatchDisplay {
 public:
  BatchDisplay(const Clock& givenClock, std::vector<PortState>& givenPorts, bool givenShowProgress,
               const BatchCommand& givenCommand)
      : clock(givenClock),
        ports(givenPorts),
        showProgress(givenShowProgress),
        prefix(givenPorts.size() > 1),
        command(givenCommand) {}

  void Error(const std::string& line) {
    Erase();
    WriteErrorStream(Escaped(line) + "\n");
    Draw();
  }

  // One line a port, cut to the width: as many as the terminal has rows
  // less one, so that the block never scrolls its own lines away. When the
  // ports are more, those still running come first and a last line counts
  // the others.
  void Draw() {
    if (!showProgress) return;
    const std::size_t width = static_cast<std::size_t>(std::max(ErrorStreamColumns() - 1, 1));
    const std::size_t room = static_cast<std::size_t>(std::max(ErrorStreamRows() - 1, 1));
    std::vector<const PortState*> shown;
    if (ports.size() <= room) {
      for (const PortState& port : ports) shown.push_back(&port);
    } else {
      for (const bool ended : {false, true}) {
        for (const PortState& port : ports) {
          if (port.ended == ended && shown.size() + 1 < room) shown.push_back(&port);
        }
      }
    }
    std::string block = std::string(kEraseBlock);
    for (const PortState* port : shown) {
      block += FirstColumns(Escaped(port->device) + ": " + Status(*port), width) + "\n";
    }
    std::size_t lines = shown.size();
    if (shown.size() < ports.size()) {
      block +=
          FirstColumns("... and " + std::to_string(ports.size() - shown.size()) + " more ports",
                       width) +
          "\n";
      ++lines;
    }
    // Back to the block's first line, so that erasing is the same sequence
    // whatever the block holds (a signal handler uses it).
    block += "\x1b[" + std::to_string(lines) + "A";
    WriteErrorStream(block);
    progressShown = true;
  }

  void Erase() {
    if (progressShown) WriteErrorStream(kEraseBlock);
    progressShown = false;
  }

  // The block is erased first: stdout may be the block's terminal, where a
  // line written from the block's first row would keep the rest of it.
  // The caller draws the block again.
  void FlushOut() {
    if (flushed < ports.size() && ports[flushed].ended) Erase();
    for (; flushed < ports.size() && ports[flushed].ended; ++flushed) {
      // For a script the port's one object stands in for its lines.
      if (command.json) {
        WriteStandardOutput(JsonLine(ScriptRecord(RecordOf(ports[flushed], command))) + "\n");
        continue;
      }
      for (const std::string& line : ports[flushed].out) {
        WriteStandardOutput((prefix ? Escaped(ports[flushed].device) + ": " : std::string()) +
                            Escaped(line) + "\n");
      }
    }
  }

 private:
  std::string Status(const PortState& port) const {
    if (port.ended) return port.status == kBatchDone ? "done" : "failed";
    if (!port.progress) return "starting";
    ProgressReport shown = *port.progress;
    const auto passed =
        static_cast<std::uint32_t>((clock.NowUs() - port.reportedAtUs) / kUsPerSecond);
    shown.secondsLeft = shown.secondsLeft > passed ? shown.secondsLeft - passed : 0;
    shown.secondsSoFar += passed;
    return FormatProgress(shown);
  }

  const Clock& clock;
  std::vector<PortState>& ports;
  bool showProgress = false;
  bool prefix = false;
  const BatchCommand& command;
  std::size_t flushed = 0;
};

void Take(PortState& port, BatchDisplay& display, ProtocolTrace* trace,
          const WorkerProcesses::Event& event, std::uint64_t nowUs) {
  if (event.ended) {
    if (port.progress) display.Draw();  // its last report, before the outcome replaces it
    port.ended = true;
    port.status = event.status;
    if (trace != nullptr) trace->EndSource(port.traceSource);
    return;
  }
  const std::string_view line = event.line;
  if (line.size() < 2 || line[1] != '\t') return;
  const std::string text(line.substr(2));
  switch (line[0]) {
    case kProgressLine:
      if (const auto report = DecodeProgress(text)) {
        // Reports that come together are drawn once, as the latest; but each
        // area a port goes through shows its first report and its last,
        // however fast they follow each other.
        const bool newArea = !port.progress || port.progress->caption != report->caption;
        if (newArea) display.Draw();
        port.progress = report;
        port.reportedAtUs = nowUs;
        if (newArea) display.Draw();
      }
      break;
    case kOutLine:
      port.out.push_back(text);
      break;
    case kErrorLine:
      display.Error(text);
      break;
    case kTraceLine:
      if (trace != nullptr) trace->AppendLines(port.traceSource, text + "\n");
      break;
    case kTraceTimeLine:
      if (trace != nullptr) trace->SourceAt(port.traceSource, TraceMerge::LineMs(text));
      break;
    case kOutcomeLine:
      port.record = ParseJson(text);
      break;
    default:
      break;
  }
}

// A source of the trace's merge for each port whose process started.
void AddTraceSources(std::vector<PortState>& ports, ProtocolTrace* trace) {
  if (trace == nullptr) return;
  for (PortState& port : ports) {
    if (!port.ended) port.traceSource = trace->AddSource();
  }
}

// Everything a run needs before any port opens: its ports told apart, its
// files read and its trace open (the trace's clock is every port's). The
// refusal, or empty.
std::string PrepareRun(const BatchCommand& command, const Clock& clock, WaitSources& waits,
                       Calendar& calendar, MemoryImage& memory, ShortNumberBuffer& records,
                       ShortNumberChanges& changes, std::unique_ptr<ProtocolTrace>& trace,
                       std::function<std::uint64_t()>& traceClock) {
  std::string refusal = command.refusal;
  if (refusal.empty()) {
    refusal = PortCountRefusal(command.ports.size(), WorkerProcesses::OpenFileLimit());
  }
  if (refusal.empty()) refusal = SameDeviceRefusal(command.ports, IdentifyDevice);
  if (refusal.empty()) refusal = PrepareInputs(command, memory, records, changes, calendar);
  if (refusal.empty() && !command.traceFile.empty()) {
    traceClock = MillisecondsSinceNow(clock);
    CallResult failure;
    trace = ProtocolTrace::Open(waits, command.traceFile, failure, traceClock);
    if (trace == nullptr) refusal = ProtocolTrace::FailureLine(failure);
  }
  return refusal;
}

// One line per port in the service log, in the order given; a log that
// cannot be written is said once and changes no status.
void RecordInServiceLog(const BatchCommand& command, const std::vector<PortState>& ports,
                        Calendar& calendar) {
  if (!command.serviceLog) return;
  ServiceLog log(ServiceLogPath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")));
  const LocalTime now = calendar.Moment();
  for (const PortState& port : ports) {
    const std::string failure = log.Record(RecordOf(port, command), now);
    if (!failure.empty()) WriteStandardError(Escaped(failure) + "\n");
  }
}

// The FILE a read or export is to write, checked before any byte goes on
// the line, so that a twenty-second exchange is not thrown away. The line,
// or empty.
std::string OutputRefusal(const BatchCommand& command) {
  if (command.verb != BatchVerb::kRead && command.verb != BatchVerb::kExport) return {};
  const FileResult checked = CheckSaveTarget(command.files.front());
  return checked.code == MessageCode::kNone
             ? std::string()
             : FileFailureLine(command.files.front(), checked.code, checked.failure);
}

}  // namespace

int RunBatchCommand(BatchVerb verb, std::span<const std::string> parameters, Clock& clock,
                    WaitSources& waits, Calendar& calendar) {
  const BatchCommand command = ParseBatchCommand(verb, parameters);
  // Both are large: memory stays where it is for the length of the run.
  auto memory = std::make_unique<MemoryImage>();
  auto records = std::make_unique<ShortNumberBuffer>();
  std::unique_ptr<ProtocolTrace> trace;
  std::function<std::uint64_t()> traceClock;
  ShortNumberChanges changes;
  const std::string refusal =
      PrepareRun(command, clock, waits, calendar, *memory, *records, changes, trace, traceClock);
  if (!refusal.empty()) {
    WriteStandardError(Escaped(refusal) + "\n");
    return kBatchRefused;
  }
  if (const std::string unwritable = OutputRefusal(command); !unwritable.empty()) {
    WriteStandardError(Escaped(unwritable) + "\n");
    return kBatchFileFailed;
  }

  StopSignals signals(EndAtOnce);
  std::vector<PortState> ports(command.ports.size());
  for (std::size_t i = 0; i < ports.size(); ++i) ports[i].device = command.ports[i];
  BatchDisplay display(clock, ports, ErrorStreamIsTerminal(), command);
  WorkerProcesses workers(waits);
  std::vector<std::size_t> portOfWorker;
  const std::string file = command.files.empty() ? std::string() : command.files.front();
  for (PortState& port : ports) {
    BatchJob job;
    job.verb = command.verb;
    job.device = port.device;
    job.file = file;
    job.areas = BatchAreas(command);
    job.records = records.get();
    job.importChanges = changes;
    job.delayFactor = command.delayFactor;
    job.listDifferences = command.listDifferences;
    job.readEsn = command.readEsn;
    job.files = command.files;
    job.stop = &StopSignals::Flag();
    job.traceClock = traceClock;
    // With several ports each trace line names its device.
    if (ports.size() > 1) job.traceDevice = port.device;
    const CallResult started =
        workers.Start([job, &memory, &clock, &waits](WorkerChannel& channel) {
          StopSignals portSignals(TermiosSerialDriver::RestoreDevicesAfterSignal,
                                  StopSignals::Orphan::kEndsAtOnce);
          ChannelOutput output(channel);
          return RunBatchPort(job, clock, waits, *memory, output);
        });
    if (started.Ok()) {
      portOfWorker.push_back(static_cast<std::size_t>(&port - ports.data()));
    } else {
      display.Error("type7402: " + port.device + ": cannot start: " + started.Text());
      port.ended = true;
      port.status = kBatchPortFailed;
    }
  }

  AddTraceSources(ports, trace.get());
  display.Draw();
  bool forwarded = false;
  std::uint64_t stopDeadlineUs = 0;
  while (!workers.AllEnded()) {
    if (StopSignals::First() != 0 && !forwarded) {
      // Said at once: the frame under way and the end of the exchange take
      // seconds.
      display.Error(std::string(kStoppingLine));
      workers.Signal(StopSignals::First());
      forwarded = true;
      stopDeadlineUs = clock.NowUs() + kStopGraceUs;
    }
    if (forwarded && clock.NowUs() >= stopDeadlineUs) break;
    for (const WorkerProcesses::Event& event : workers.Wait(kProgressTickMs)) {
      Take(ports[portOfWorker[event.worker]], display, trace.get(), event, clock.NowUs());
    }
    display.FlushOut();
    display.Draw();
  }
  display.Erase();
  display.FlushOut();
  RecordInServiceLog(command, ports, calendar);
  if (trace != nullptr) {
    const std::string traceFailure = trace->Close();
    if (!traceFailure.empty()) WriteStandardError(Escaped(traceFailure) + "\n");
  }
  if (StopSignals::First() != 0) return kSignalStatusBase + StopSignals::First();
  int status = kBatchDone;
  for (const PortState& port : ports) status = std::max(status, port.status);
  return status;
}

}  // namespace type7402
