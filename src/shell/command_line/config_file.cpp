#include "shell/command_line/config_file.h"

#include <ini.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/base/error_text.h"
#include "platform/base/remote_port_url.h"
#include "platform/files/line_reader.h"
#include "platform/files/path_names.h"

namespace type7402 {
namespace {

constexpr std::string_view kBenchSection = "bench";

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// What the parse carries from line to line.
struct ParseState {
  LineReader* file = nullptr;
  int line = 0;
  // The longest line the library takes, without its line end.
  std::size_t longestLine = 0;
  bool lineTooLong = false;
  bool nulByte = false;
  CallResult readFailure;
  ConfigFile config;
  // The first refusal: its line and its reason.
  int errorLine = 0;
  std::string reason;
  std::vector<std::string> seen;  // "section.key"
};

// The line without an end-of-line comment: "#" or ";" after a blank begins
// one, as at the start of a line; "#" inside a word (a device name) does not.
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t i = 1; i < line.size(); ++i) {
    if ((line[i] == '#' || line[i] == ';') && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
      line = line.substr(0, i);
      break;
    }
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// Hands the library one line at a time, counting them, so that a refusal
// names its line; a line longer than the library takes ends the parse as
// soon as it is seen (never gathered whole), and so does a NUL byte, which
// would cut the value short unseen.
char* ReadLine(char* buffer, int size, void* user) {
  auto& state = *static_cast<ParseState*>(user);
  // The library's buffer holds the line end and a terminating zero as well.
  state.longestLine = static_cast<std::size_t>(size) - 2;
  std::string text;
  switch (state.file->ReadLine(text, state.longestLine)) {
    case LineReader::Next::kEnd:
      return nullptr;
    case LineReader::Next::kFailed:
      state.readFailure = state.file->Failure();
      return nullptr;
    case LineReader::Next::kTooLong:
      ++state.line;
      state.lineTooLong = true;
      return nullptr;
    case LineReader::Next::kLine:
      break;
  }
  ++state.line;
  if (text.find('\0') != std::string::npos) {
    state.nulByte = true;
    return nullptr;
  }
  const std::string_view content = WithoutComment(text);
  std::memcpy(buffer, content.data(), content.size());
  buffer[content.size()] = '\n';
  buffer[content.size() + 1] = '\0';
  return buffer;
}

bool TwoDigits(std::string_view value) {
  return value.size() == 2 && value[0] >= '0' && value[0] <= '9' && value[1] >= '0' &&
         value[1] <= '9';
}

// Devices separated by spaces or tabs.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// [bench] ports into `config`: the reason it is refused, or empty.
std::string ApplyPorts(ConfigFile& config, std::string_view value) {
  const std::vector<std::string> ports = Words(value);
  if (ports.empty()) return "ports needs a device";
  std::vector<std::string> devices;
  for (const std::string& port : ports) {
    if (auto refusal = ExpandPortEntry(port, devices)) return std::move(*refusal);
  }
  for (const std::string& device : devices) {
    if (std::ranges::find(config.benchPorts, device) != config.benchPorts.end()) {
      return "ports names " + device + " twice";
    }
    config.benchPorts.push_back(device);
  }
  return {};
}

std::string ApplyDevice(std::optional<std::string>& device, std::string_view key,
                        std::string_view value) {
  if (value.empty()) return std::string(key) + " needs a device";
  if (auto refusal = RemotePortRefusal(value)) return std::move(*refusal);
  device = std::string(value);
  return {};
}

// A key of the file's first part into `config`: the reason it is refused,
// or empty.
std::string ApplyRunKey(ConfigFile& config, std::string_view key, std::string_view value) {
  if (key == "com1") return ApplyDevice(config.com1, key, value);
  if (key == "com2") return ApplyDevice(config.com2, key, value);
  if (key == "delay") {
    if (!TwoDigits(value)) return "delay needs exactly two digits, 00 to 99";
    config.delayFactor = static_cast<std::uint8_t>((value[0] - '0') * 10 + (value[1] - '0'));
    return {};
  }
  if (key == "trace") {
    if (value.empty()) return "trace needs a directory";
    // Found now, so that the line is named, rather than at the first run
    // whose trace cannot be made there.
    const std::string directory(value);
    if (const int error = LookError(directory); error != 0) {
      return "trace: " + directory + ": " + ErrorText(error);
    }
    if (!IsDirectory(directory)) {
      return "trace: " + std::string(value) + " is not a directory";
    }
    config.traceDirectory = directory;
    return {};
  }
  if (key == "log") {
    if (value != "on" && value != "off") return "log is on or off";
    config.serviceLog = value == "on";
    return {};
  }
  return "unknown key " + std::string(key);
}

// One key of the file into `config`: the reason it is refused, or empty.
std::string ApplyKey(ConfigFile& config, std::string_view section, std::string_view key,
                     std::string_view value) {
  if (section == kBenchSection) {
    if (key != "ports") return "unknown key " + std::string(key) + " in [bench]";
    return ApplyPorts(config, value);
  }
  if (!section.empty()) return "unknown section [" + std::string(section) + "]";
  return ApplyRunKey(config, key, value);
}

int TakeKey(void* user, const char* section, const char* name, const char* value) {
  auto& state = *static_cast<ParseState*>(user);
  if (!state.reason.empty()) return 1;
  const std::string where = std::string(section) + "." + name;
  // Another "ports" line adds to the list (an indented continuation line
  // comes here the same way); any other key given twice would leave the
  // reader guessing which one counts.
  const bool adds = std::string_view(section) == kBenchSection && std::string_view(name) == "ports";
  std::string reason;
  if (!adds && std::ranges::find(state.seen, where) != state.seen.end()) {
    reason = std::string(name) + " given twice";
  } else {
    reason = ApplyKey(state.config, section, name, value);
  }
  state.seen.push_back(where);
  if (reason.empty()) return 1;
  state.reason = std::move(reason);
  state.errorLine = state.line;
  return 0;
}

std::string Refusal(const std::string& path, int line, const std::string& reason) {
  return "type7402: " + path + ":" + std::to_string(line) + ": " + reason;
}

}  // namespace

std::string DefaultConfigPath(const char* xdgConfigHome, const char* home) {
  if (IsAbsolute(xdgConfigHome)) return std::string(xdgConfigHome) + "/type7402/config";
  if (IsAbsolute(home)) return std::string(home) + "/.config/type7402/config";
  return {};
}

ConfigLoad LoadConfigFile(const std::string& path, bool named) {
  ConfigLoad load;
  LineReader file;
  if (const CallResult opened = file.Open(path); !opened.Ok()) {
    if (opened.error != ENOENT || named) load.error = Refusal(path, 0, opened.Reason());
    return load;
  }
  ParseState state;
  state.file = &file;
  const int syntaxLine = ini_parse_stream(ReadLine, &state, TakeKey, &state);
  if (!state.readFailure.Ok()) {
    load.error = Refusal(path, state.line + 1, state.readFailure.Reason());
  } else if (state.lineTooLong) {
    load.error = Refusal(path, state.line,
                         "line longer than " + std::to_string(state.longestLine) +
                             " characters (continue a list on an indented line)");
  } else if (state.nulByte) {
    load.error = Refusal(path, state.line, "a NUL byte in the line");
  } else if (!state.reason.empty() && (syntaxLine <= 0 || state.errorLine <= syntaxLine)) {
    load.error = Refusal(path, state.errorLine, state.reason);
  } else if (syntaxLine > 0) {
    load.error = Refusal(path, syntaxLine, "neither [SECTION] nor KEY = VALUE");
  } else if (syntaxLine < 0) {
    load.error = Refusal(path, 0, ErrorText(ENOMEM));
  }
  if (load.error.empty()) load.config = std::move(state.config);
  return load;
}

Settings SettingsFrom(const ConfigFile& config) {
  Settings settings;
  if (config.com1) {
    settings.com1Device = *config.com1;
    settings.com1Given = true;
  }
  if (config.com2) settings.com2Device = *config.com2;
  if (config.delayFactor) settings.delayFactor = *config.delayFactor;
  if (config.traceDirectory) settings.traceDirectory = *config.traceDirectory;
  if (config.serviceLog) settings.serviceLog = *config.serviceLog;
  return settings;
}

std::string TraceFileIn(const std::string& directory, const LocalTime& start,
                        const std::vector<std::string>& ports) {
  std::string names;
  for (const std::string& port : ports) {
    if (!names.empty()) names += '+';
    names += FileName(port);
  }
  const std::string stem = directory + "/" + CompactStamp(start);
  std::string path = stem + "-" + names + ".trace";
  for (int n = 2; NameTaken(path); ++n) {
    path = stem + "." + std::to_string(n) + "-" + names + ".trace";
  }
  return path;
}

std::vector<std::string> BatchParameters(std::span<const std::string> parameters,
                                         const ConfigFile& config, const LocalTime& start) {
  const auto given = [&parameters](std::string_view option) {
    return std::ranges::any_of(parameters, [option](const std::string& parameter) {
      return parameter == option || parameter.starts_with(std::string(option) + "=");
    });
  };
  std::vector<std::string> ports;
  for (const std::string& parameter : parameters) {
    if (parameter.starts_with("--port=")) ports.push_back(parameter.substr(7));
  }
  std::vector<std::string> result;
  if (config.delayFactor) {
    const unsigned delay = *config.delayFactor;
    result.push_back("--delay=" + std::to_string(delay / 10) + std::to_string(delay % 10));
  }
  if (!given("--port")) {
    ports = config.benchPorts;
    for (const std::string& port : ports) result.push_back("--port=" + port);
  }
  if (config.serviceLog == false) result.emplace_back("--no-log");
  if (config.traceDirectory && !given("--trace") && !ports.empty()) {
    result.push_back("--trace=" + TraceFileIn(*config.traceDirectory, start, ports));
  }
  for (const std::string& parameter : parameters) {
    if (!parameter.starts_with("--config=")) result.push_back(parameter);
  }
  return result;
}

std::string ConfigExampleText() {
  return "# type7402 configuration: $XDG_CONFIG_HOME/type7402/config\n"
         "# (default ~/.config/type7402/config), or the file --config=FILE names.\n"
         "# Options on the command line win over what is set here. A key left out\n"
         "# keeps its default; \"#\" or \";\" begins a comment.\n"
         "\n"
         "# Serial device behind COM1 (default /dev/ttyS0, or the one USB serial\n"
         "# adapter when exactly one is plugged in) and behind COM2.\n"
         "#com1 = /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0\n"
         "#com2 = /dev/ttyS1\n"
         "\n"
         "# Pause factor after short frames, two digits, as /Dnn and --delay=NN.\n"
         "#delay = 18\n"
         "\n"
         "# A directory: each run writes its protocol trace into a file of its own\n"
         "# there, named by the start time and the port. --trace=FILE wins.\n"
         "#trace = /home/technician/traces\n"
         "\n"
         "# The service log, $XDG_STATE_HOME/type7402/service.log: on or off.\n"
         "# --no-log switches it off for one run.\n"
         "#log = on\n"
         "\n"
         "[bench]\n"
         "# The telephones of a batch command given no --port, separated by spaces;\n"
         "# an indented line continues the list.\n"
         "#ports = /dev/ttyUSB0 /dev/ttyUSB1\n";
}

}  // namespace type7402
