#include "shell/program.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "phone/app/service_app.h"
#include "platform/base/error_text.h"
#include "platform/base/option_parser.h"
#include "platform/base/outside_text.h"
#include "platform/files/executable_path.h"
#include "platform/input/terminal_input.h"
#include "platform/process/standard_output.h"
#include "platform/screen/terminal_renderer.h"
#include "platform/serial/device_watch.h"
#include "platform/serial/serial_port_list.h"
#include "platform/serial/termios_serial_driver.h"
#include "platform/services.h"
#include "platform/terminal/terminal_events.h"
#include "platform/terminal/terminal_session.h"
#include "platform/time/local_calendar.h"
#include "platform/time/monotonic_clock.h"
#include "platform/video_memory.h"
#include "platform/wait_source.h"
#include "shell/app/adapter_choice.h"
#include "shell/app/data_directory.h"
#include "shell/app/demo.h"
#include "shell/app/hidden_screen_keys.h"
#include "shell/app/main_loop.h"
#include "shell/app/program_modules.h"
#include "shell/batch/batch_command.h"
#include "shell/batch/batch_port.h"
#include "shell/batch/batch_runner.h"
#include "shell/batch/port_failure_report.h"
#include "shell/batch/protocol_trace.h"
#include "shell/command_line/config_file.h"
#include "shell/command_line/dos_switches.h"
#include "shell/command_line/options.h"
#include "shell/file_tools/file_diff.h"
#include "shell/file_tools/file_dump.h"
#include "shell/service_log/log_command.h"
#include "shell/service_log/service_log.h"
#include "ui/dialogs/dialog_set.h"

namespace type7402 {
namespace {

constexpr int kExitRefused = 2;
// The terminal, the demo or a description file could not be had.
constexpr int kExitStartFailed = 1;

void RestoreSerialDevices(void* /*context*/) { TermiosSerialDriver::RestoreDevicesAfterSignal(); }

// While the program runs, a signal that ends it first gives the serial
// devices their settings back.
class SerialEmergencyStep {
 public:
  SerialEmergencyStep() { TerminalSession::AddEmergencyStep(RestoreSerialDevices, nullptr); }
  ~SerialEmergencyStep() { TerminalSession::RemoveEmergencyStep(RestoreSerialDevices, nullptr); }
  SerialEmergencyStep(const SerialEmergencyStep&) = delete;
  SerialEmergencyStep& operator=(const SerialEmergencyStep&) = delete;
};

// The exit steps leave the screen cleared (light grey on black): it is
// drawn so, the whole terminal, before the terminal is given back, so that
// no last screen stays up where the console has no screen of its own.
class DrawnAtExit {
 public:
  DrawnAtExit(TerminalRenderer& givenRenderer, const VideoMemory& givenVideo)
      : renderer(givenRenderer), video(givenVideo) {}
  ~DrawnAtExit() {
    renderer.Invalidate();
    renderer.Render(video);
  }
  DrawnAtExit(const DrawnAtExit&) = delete;
  DrawnAtExit& operator=(const DrawnAtExit&) = delete;

 private:
  TerminalRenderer& renderer;
  const VideoMemory& video;
};

// The screen is drawn whenever the program is about to wait.
class RenderBeforeWait {
 public:
  RenderBeforeWait(Clock& givenClock, TerminalRenderer& renderer, const VideoMemory& video)
      : clock(givenClock) {
    clock.SetBeforeWait([&renderer, &video] { renderer.Render(video); });
  }
  ~RenderBeforeWait() { clock.SetBeforeWait(nullptr); }
  RenderBeforeWait(const RenderBeforeWait&) = delete;
  RenderBeforeWait& operator=(const RenderBeforeWait&) = delete;

 private:
  Clock& clock;
};

// While the application lives: the keys that still act while the notice of
// a terminal too small for the screen hides it, and the notice's line that
// names them.
class HiddenScreenKeysInstalled {
 public:
  HiddenScreenKeysInstalled(TerminalInput& givenInput, TerminalRenderer& givenRenderer,
                            const DialogSet& dialogs)
      : input(givenInput), renderer(givenRenderer) {
    input.SetScreenFits(TerminalSession::ScreenFits,
                        [&dialogs](KeyCode key) { return KeyTakenHidden(dialogs, key); });
    renderer.SetNoticeKeys([&dialogs] { return HiddenScreenKeys(dialogs); });
  }
  ~HiddenScreenKeysInstalled() {
    input.SetScreenFits(TerminalSession::ScreenFits);
    renderer.SetNoticeKeys(nullptr);
  }
  HiddenScreenKeysInstalled(const HiddenScreenKeysInstalled&) = delete;
  HiddenScreenKeysInstalled& operator=(const HiddenScreenKeysInstalled&) = delete;

 private:
  TerminalInput& input;
  TerminalRenderer& renderer;
};

// While the application lives the rows below the screen show its panel;
// the exit steps that draw after it has gone leave them alone.
class PanelShown {
 public:
  PanelShown(TerminalRenderer& givenRenderer, PanelSource& panel) : renderer(givenRenderer) {
    renderer.SetPanelSource(&panel);
  }
  ~PanelShown() { renderer.SetPanelSource(nullptr); }
  PanelShown(const PanelShown&) = delete;
  PanelShown& operator=(const PanelShown&) = delete;

 private:
  TerminalRenderer& renderer;
};

// What a full-screen run leaves to be said once the terminal is given back.
struct InteractiveEnd {
  std::string startFailure;  // why the start failed; empty when the run ended through the menu
  std::vector<std::string> cutOutcomes;  // what the status line could show only cut
};

// The whole start-up from the console on, and the exit in reverse as the
// objects here end.
InteractiveEnd RunInteractive(const Settings& settings, TerminalSession& terminal,
                              MonotonicClock& clock, WaitSources& waits, LocalCalendar& calendar,
                              TermiosSerialDriver& serial, ProtocolTrace* trace,
                              OperationRecorder* recorder) {
  VideoMemory video;
  const auto nowMs = [&clock] { return clock.NowUs() / 1000; };
  TerminalInput input(terminal.InputFd(), terminal.MouseReporting(), terminal.Utf8(), nowMs);
  input.SetTerminalKeys(TerminalEvents::RequestRedraw, TerminalSession::Suspend);
  input.SetScreenFits(TerminalSession::ScreenFits);
  WaitRegistration inputWait(waits, &input);
  WaitRegistration signalWait(waits, &terminal.Signals());
  TerminalRenderer renderer(terminal.Canvas(), waits, nowMs);
  // The panel shows the telephone's display as its bytes come.
  renderer.SetDisplayShownHook([&serial](bool shown) { serial.SetShownAsTheyCome(shown); });
  RenderBeforeWait rendering(clock, renderer, video);
  // Every service of the run, complete before anything is made over them.
  const Services services{.serial = &serial,
                          .clock = &clock,
                          .keyboard = &input,
                          .mouse = terminal.MouseReporting() ? &input : nullptr,
                          .video = &video,
                          .calendar = &calendar};
  SerialEmergencyStep serialOnSignal;
  // Goes after the modules, whose exit steps clear the screen.
  const DrawnAtExit drawnAtExit(renderer, video);

  ProgramModules modules(settings, !terminal.HasColours(), services);
  // Before the application, which holds it while it runs.
  DeviceWatch returnWatch(waits, &serial);
  ServiceApp app(settings, services, modules.TheScreen(), modules.Input());
  const PanelShown panelShown(renderer, app.Panel());
  app.Link().Port().SetPortTable(&modules.Ports());
  app.SetRecorder(recorder);
  app.SetReturnWatch(&returnWatch);
  const HiddenScreenKeysInstalled hiddenKeys(input, renderer, app.Dialogs());
  const TraceAttachment tracing(trace, app.Link().Port());
  const bool ran = RunMainLoop(app);
  return InteractiveEnd{ran ? std::string() : app.StartFailure(), app.Status().CutOutcomes()};
}

// A command whose output did not all reach stdout fails as a FILE that
// cannot be written does, whatever it would have returned.
int OutputChecked(int status) {
  const int error = StandardOutputError();
  if (error == 0) return status;
  WriteStandardError("type7402: standard output: " + ErrorText(error) + "\n");
  return kBatchFileFailed;
}

// The configuration of the run: the file --config names, else the one in the
// user's configuration directory when it is there.
ConfigLoad LoadRunConfig(const std::string* named) {
  if (named != nullptr) return LoadConfigFile(*named, true);
  const std::string path = DefaultConfigPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (path.empty()) return {};
  return LoadConfigFile(path, false);
}

// A command with the configuration's settings in front of its own.
int RunConfiguredBatch(BatchVerb verb, std::span<const std::string> given, Clock& clock,
                       WaitSources& waits, Calendar& calendar) {
  const ParsedOptions parsed = ParseOptionList(given, BatchOptionTable(verb));
  // A command line that does not read is refused as it stands, whatever
  // the configuration holds.
  if (!parsed.Read()) return RunBatchCommand(verb, given, clock, waits, calendar);
  const ConfigLoad config = LoadRunConfig(parsed.Last("--config"));
  if (!config.error.empty()) {
    WriteStandardError(Escaped(config.error) + "\n");
    return kExitRefused;
  }
  return RunBatchCommand(verb, BatchParameters(parsed.spelled, config.config, calendar.Moment()),
                         clock, waits, calendar);
}

// The full-screen run's options over the configuration's settings; a
// refused configuration refuses the run as the command line would.
ProgramOptions ParseConfiguredRun(std::span<const std::string> parameters,
                                  const ProgramOptions& given) {
  const ConfigLoad config = LoadRunConfig(given.configFile ? &*given.configFile : nullptr);
  if (!config.error.empty()) {
    ProgramOptions refused;
    refused.action = ProgramOptions::Action::kRefuse;
    refused.error = config.error;
    return refused;
  }
  return ParseOptions(parameters, SettingsFrom(config.config));
}

// A command word first runs that command; nothing when there is none.
std::optional<int> RunCommandWord(std::span<const std::string> parameters, Clock& clock,
                                  WaitSources& waits, Calendar& calendar) {
  if (parameters.empty()) return std::nullopt;
  const std::span<const std::string> rest = parameters.subspan(1);
  if (const std::optional<BatchVerb> verb = BatchVerbNamed(parameters.front())) {
    return RunConfiguredBatch(*verb, rest, clock, waits, calendar);
  }
  if (parameters.front() == "log") return RunLogCommand(rest);
  if (const std::string unknown = UnknownCommandLine(parameters.front()); !unknown.empty()) {
    WriteStandardError(Escaped(unknown) + "\n");
    return kExitRefused;
  }
  return std::nullopt;
}

// What the settings of a full-screen run take from the system: the one
// adapter for COM1, and a trace file of its own in the trace directory.
void CompleteRunSettings(Settings& settings, Calendar& calendar) {
  if (const std::optional<std::string> adapter = OnlyAdapter(settings, SystemRoots{})) {
    settings.com1Device = *adapter;
  }
  if (settings.traceFile.empty() && !settings.traceDirectory.empty()) {
    const std::string device =
        settings.demo
            ? std::string("demo")
            : (settings.port == PortChoice::kCom2 ? settings.com2Device : settings.com1Device);
    settings.traceFile = TraceFileIn(settings.traceDirectory, calendar.Moment(), {device});
  }
}

}  // namespace

int RunProgram(int argc, char** argv, const ProgramInfo& info) {
  // A file-size limit makes a write fail (the save then reports it and keeps
  // the earlier file) instead of ending the program with the edits unsaved.
  std::signal(SIGXFSZ, SIG_IGN);
  HoldClosedStandardStreams();
  // The one clock and calendar of the run, whichever way it goes, and the
  // sources the clock's waits watch.
  WaitSources waits;
  MonotonicClock clock(waits);
  LocalCalendar calendar;
  const std::vector<std::string> parameters = CommandLineParameters(argc, argv);
  // A command word first runs that command without the screen; none of the
  // full-screen program's switches or files play a part in it.
  if (const std::optional<int> status = RunCommandWord(parameters, clock, waits, calendar)) {
    return OutputChecked(*status);
  }
  ProgramOptions options = ParseOptions(parameters);
  // The configuration counts only for a run: --help and the like work
  // whatever the file holds.
  if (options.action == ProgramOptions::Action::kRun)
    options = ParseConfiguredRun(parameters, options);
  switch (options.action) {
    case ProgramOptions::Action::kHelp:
      WriteStandardOutput(UsageText());
      return OutputChecked(0);
    case ProgramOptions::Action::kVersion:
      WriteStandardOutput("type7402 " + std::string(info.version) + "\n");
      return OutputChecked(0);
    case ProgramOptions::Action::kListPorts:
      WriteStandardOutput(FormatSerialPortList(ListSerialPorts(SystemRoots{})));
      return OutputChecked(0);
    case ProgramOptions::Action::kDump: {
      const FileDump dump = DumpFile(options.dumpFile);
      WriteStandardOutput(dump.out);
      WriteStandardError(EscapedLines(dump.err));
      return OutputChecked(dump.status);
    }
    case ProgramOptions::Action::kConfigExample:
      WriteStandardOutput(ConfigExampleText());
      return OutputChecked(0);
    case ProgramOptions::Action::kDiff: {
      const FileDiff diff = DiffFiles(options.diffFiles[0], options.diffFiles[1]);
      WriteStandardOutput(EscapedLines(diff.out));
      WriteStandardError(EscapedLines(diff.err));
      return OutputChecked(diff.status);
    }
    case ProgramOptions::Action::kRefuse:
      WriteStandardError(Escaped(options.error) + "\n");
      return kExitRefused;
    case ProgramOptions::Action::kRun:
      break;
  }

  Settings& settings = options.settings;
  CompleteRunSettings(settings, calendar);
  // Before the demo or the screen: a trace that cannot be had refuses the
  // start as the command line does.
  std::unique_ptr<ProtocolTrace> trace;
  if (!settings.traceFile.empty()) {
    CallResult traceFailure;
    trace =
        ProtocolTrace::Open(waits, settings.traceFile, traceFailure, MillisecondsSinceNow(clock));
    if (trace == nullptr) {
      WriteStandardError(Escaped(ProtocolTrace::FailureLine(traceFailure)) + "\n");
      return kExitRefused;
    }
  }

  const std::string executable = ExecutablePath();
  settings.dataDirectory = ChooseDataDirectory(executable, info.buildDataDirectory);
  std::optional<DemoSession> demo;
  if (settings.demo) {
    demo = StartDemo(executable);
    if (!demo->Started()) {
      WriteStandardError("type7402: " + Escaped(demo->Error()) + "\n");
      return kExitStartFailed;
    }
    // The demo's telephone is behind COM1, opened at start without asking.
    settings.com1Device = demo->ComDevice();
    settings.port = PortChoice::kCom1;
  }

  TermiosSerialDriver serial(waits, &clock);
  serial.SetDevicePath(1, settings.com1Device);
  serial.SetDevicePath(2, settings.com2Device);

  CallResult refused;
  std::unique_ptr<TerminalSession> terminal = TerminalSession::Open(!settings.noMouse, refused);
  if (terminal == nullptr) {
    WriteStandardError("type7402: " + Escaped(refused.Text()) + "\n");
    return kExitStartFailed;
  }
  std::optional<ServiceLogRecorder> serviceLog;
  if (settings.serviceLog) {
    serviceLog.emplace(ServiceLogPath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")),
                       calendar);
  }
  const InteractiveEnd end = RunInteractive(settings, *terminal, clock, waits, calendar, serial,
                                            trace.get(), serviceLog ? &*serviceLog : nullptr);
  const std::string& failure = end.startFailure;
  // The terminal is given back before anything is said on it.
  terminal.reset();
  for (const std::string& outcome : end.cutOutcomes) {
    WriteStandardError("type7402: " + Escaped(outcome) + "\n");
  }
  if (serviceLog && !serviceLog->Failure().empty()) {
    WriteStandardError(Escaped(serviceLog->Failure()) + "\n");
  }
  WriteStandardError(PortFailureReport(serial, SystemRoots{}, CurrentUserGroups));
  if (trace != nullptr) {
    const std::string traceFailure = trace->Close();
    if (!traceFailure.empty()) WriteStandardError(Escaped(traceFailure) + "\n");
  }
  if (!failure.empty()) {
    WriteStandardError("type7402: " + Escaped(failure) + "\n");
    return kExitStartFailed;
  }
  return 0;
}

}  // namespace type7402
