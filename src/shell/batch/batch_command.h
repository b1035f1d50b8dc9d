#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/option_parser.h"
#include "platform/serial/device_identity.h"

namespace type7402 {

// The commands that run without the screen.
enum class BatchVerb : std::uint8_t { kRead, kProgram, kCompare, kEsn, kExport, kImport, kClear };

// The verb a first parameter names, or nothing: the full-screen program.
std::optional<BatchVerb> BatchVerbNamed(std::string_view word);
std::string_view BatchVerbName(BatchVerb verb);
// For a first parameter that looks like a command word (two or more
// letters and nothing else) but names none: the line for stderr,
// `type7402: unknown command "reed" (commands: read, program, ...)`.
// Empty for a command word and for anything else, which the full-screen
// program reads as its switches and options.
std::string UnknownCommandLine(std::string_view firstParameter);

// A command line after its command word, as given: no DOS switch is looked
// for and no name is changed.
struct BatchCommand {
  BatchVerb verb = BatchVerb::kEsn;
  std::vector<std::string> ports;  // in the order given
  std::uint8_t delayFactor = 18;
  std::string traceFile;  // empty: no trace
  bool yes = false;
  // program: where the Alternative Texts come from when no FILE holds
  // them, or that they are left out.
  std::string textsFile;
  bool noTexts = false;
  // program: texts that are all blank are meant, and sent as they are.
  bool blankTexts = false;
  // compare --list: every differing byte after the verdicts.
  bool listDifferences = false;
  bool json = false;               // --json: one JSON object per port on stdout
  bool readEsn = false;            // --esn: the ESN read before the operation
  bool serviceLog = true;          // --no-log: this run is not recorded
  std::vector<std::string> files;  // in the order given
  // When refused: the one line for stderr, "type7402: ..."; empty otherwise.
  std::string refusal;
};

// Reads the parameters after the command word; the first problem refuses
// the command: an unknown option or a malformed value, no --port, more
// than one for read or export, the same path twice, the FILEs the verb
// wants, clear without --yes, --texts, --no-texts or --blank-texts other
// than for program, --texts or --blank-texts with --no-texts.
BatchCommand ParseBatchCommand(BatchVerb verb, std::span<const std::string> parameters);
// The long options of a command.
std::span<const OptionSpec> BatchOptionTable(BatchVerb verb);

// Two --port naming one device under different names (a by-id link and
// the device it leads to): the refusal line, or empty. `identify` tells
// what a path stands for, nothing for a path that leads nowhere.
using DeviceIdentifier = std::function<std::optional<DeviceIdentity>(const std::string&)>;
std::string SameDeviceRefusal(const std::vector<std::string>& ports,
                              const DeviceIdentifier& identify);

// Ports one command takes at most, whatever the open-file limit allows.
inline constexpr std::size_t kMostPorts = 1024;
// Descriptors a command keeps for itself beside the one each port's worker
// holds open in it: the standard streams, the trace, the service log, the
// files it reads, a worker's pipe while it starts.
inline constexpr std::size_t kOwnDescriptors = 16;
// More ports than a process with `openFileLimit` descriptors can run at
// once (and never more than kMostPorts): the refusal line, or empty.
std::string PortCountRefusal(std::size_t ports, std::uint64_t openFileLimit);

}  // namespace type7402
