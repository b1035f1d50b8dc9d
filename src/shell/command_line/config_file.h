#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "phone/memory/settings.h"
#include "platform/time/wall_clock.h"

namespace type7402 {

// What the configuration file sets; a key it does not give stays empty, so
// the program's own default (or the command line) applies.
struct ConfigFile {
  std::optional<std::string> com1;
  std::optional<std::string> com2;
  std::optional<std::uint8_t> delayFactor;
  // A directory: every run writes its protocol trace into a file of its own
  // there.
  std::optional<std::string> traceDirectory;
  std::optional<bool> serviceLog;
  // [bench] ports: the devices of a batch command given no --port.
  std::vector<std::string> benchPorts;
};

struct ConfigLoad {
  ConfigFile config;
  // "type7402: FILE:LINE: reason" when the file was refused; empty otherwise.
  std::string error;
};

// The file read when no --config names one: $XDG_CONFIG_HOME/type7402/config,
// or ~/.config/type7402/config when XDG_CONFIG_HOME is unset, empty or not
// absolute. Empty when neither names a directory.
std::string DefaultConfigPath(const char* xdgConfigHome, const char* home);

// Reads `path`. A file that does not exist is no configuration unless it was
// named (`named`: given by --config); every other problem refuses it: a line
// the INI syntax does not allow, an unknown section or key, a key given
// twice, a bad value, a file that cannot be read. Line 0 is the file as a
// whole.
ConfigLoad LoadConfigFile(const std::string& path, bool named);

// Settings of a run before the command line: the program's defaults with
// what the file gives in their place.
Settings SettingsFrom(const ConfigFile& config);

// Where a run started at `start` over `ports` writes its trace in
// `directory`: "20270102-080135-ttyUSB0.trace", the ports' names joined by
// "+"; a number follows the time when a file of that name is there already.
std::string TraceFileIn(const std::string& directory, const LocalTime& start,
                        const std::vector<std::string>& ports);

// A batch command's parameters (those after its command word) with what the
// configuration gives in front of them, so that the command's own options
// win: its delay, the bench ports when no --port is given, the log
// switched off, a trace file in the trace directory when no --trace is
// given. --config is left out: the shell has read it. `parameters` are as
// ParseOptionList spells them, every option as "--name" or "--name=VALUE".
std::vector<std::string> BatchParameters(std::span<const std::string> parameters,
                                         const ConfigFile& config, const LocalTime& start);

// The commented file --config-example prints: every key, each with its
// default.
std::string ConfigExampleText();

}  // namespace type7402
