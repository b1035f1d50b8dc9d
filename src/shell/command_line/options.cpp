#include "shell/command_line/options.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/option_parser.h"
#include "platform/base/remote_port_url.h"
#include "shell/command_line/dos_switches.h"

namespace type7402 {
namespace {

ProgramOptions Refuse(std::string_view message) {
  ProgramOptions refused;
  refused.action = ProgramOptions::Action::kRefuse;
  refused.error = RefusalLine("type7402", message);
  return refused;
}

// The DOS switches, each looked for anywhere inside the operands.
void ReadDosSwitches(std::span<const std::string> operands, Settings& settings) {
  settings.monochrome = HasSwitch(operands, "/M");
  settings.instantWindows = HasSwitch(operands, "/E");
  settings.noMouse = HasSwitch(operands, "/nm");
  settings.hideEnabled = HasSwitch(operands, "/Quorum");
  settings.delayFactor = SwitchDelayFactor(operands, settings.delayFactor);
  if (HasSwitch(operands, "/com1")) {
    settings.port = PortChoice::kCom1;
  } else if (HasSwitch(operands, "/com2")) {
    settings.port = PortChoice::kCom2;
  }
}

constexpr OptionSpec kProgramOptions[] = {
    WithValue("--com1", "a device"),
    WithValue("--com2", "a device"),
    WithValue("--trace", "a file"),
    WithValue("--dump", "a file"),
    WithValue("--config", "a file"),
    Flag("--demo"),
    Flag("--config-example"),
    Flag("--no-log"),
    Flag("--diff"),
    Flag("--list-ports"),
    FinalFlag("--help"),
    FinalFlag("--version"),
};

// One option read into `options`; the refusal, or nothing.
std::optional<std::string> Apply(const GivenOption& given, ProgramOptions& options) {
  using enum ProgramOptions::Action;
  const std::string_view name = given.name;
  if (name == "--com1" || name == "--com2") {
    if (auto refusal = RemotePortRefusal(given.value)) return refusal;
  }
  if (name == "--com1") {
    options.settings.com1Device = given.value;
    options.settings.com1Given = true;
  } else if (name == "--com2") {
    options.settings.com2Device = given.value;
  } else if (name == "--trace") {
    options.settings.traceFile = given.value;
  } else if (name == "--dump") {
    options.dumpFile = given.value;
    options.action = kDump;
  } else if (name == "--config") {
    options.configFile = given.value;
  } else if (name == "--demo") {
    options.settings.demo = true;
  } else if (name == "--no-log") {
    options.settings.serviceLog = false;
  } else if (name == "--config-example") {
    options.action = kConfigExample;
  } else if (name == "--diff") {
    options.action = kDiff;
  } else if (name == "--list-ports") {
    options.action = kListPorts;
  } else if (name == "--help") {
    options.action = kHelp;
  } else if (name == "--version") {
    options.action = kVersion;
  }
  return std::nullopt;
}

}  // namespace

ProgramOptions ParseOptions(std::span<const std::string> parameters) {
  return ParseOptions(parameters, Settings{});
}

ProgramOptions ParseOptions(std::span<const std::string> parameters, const Settings& defaults) {
  const ParsedOptions parsed = ParseOptionList(parameters, kProgramOptions);
  if (!parsed.Read()) return Refuse(parsed.refusal);
  ProgramOptions options;
  options.settings = defaults;
  for (const GivenOption& given : parsed.options) {
    if (auto refusal = Apply(given, options)) return Refuse(*refusal);
  }
  // --help and --version end the program: what else the command line holds
  // does not count.
  if (options.action == ProgramOptions::Action::kHelp ||
      options.action == ProgramOptions::Action::kVersion) {
    return options;
  }
  // In a dump run every other parameter would be a second file or a DOS
  // switch, and a dump looks at neither.
  if (options.action == ProgramOptions::Action::kDump && !parsed.operands.empty())
    return Refuse("--dump takes one FILE");
  if (options.action == ProgramOptions::Action::kDiff) {
    if (parsed.operands.size() != 2) return Refuse("--diff takes two FILEs: --diff A B");
    options.diffFiles = parsed.operands;
    return options;
  }
  ReadDosSwitches(parsed.operands, options.settings);
  return options;
}

std::string UsageText() {
  return "usage: type7402 [DOS switches] [--com1=DEVICE] [--com2=DEVICE] [--demo]\n"
         "                [--trace=FILE] [--config=FILE]\n"
         "       type7402 --list-ports\n"
         "       type7402 --config-example\n"
         "       type7402 --dump FILE\n"
         "       type7402 --diff A B\n"
         "       type7402 COMMAND --port=DEVICE... [--delay=NN] [--trace=FILE] [--yes]\n"
         "                [--json] [--esn] [--no-log] [--config=FILE] [FILE...]\n"
         "       type7402 log [--esn=N] [--since=DATE] [--json]\n"
         "       type7402 --help | --version\n"
         "\n"
         "Service program for the ETACS Pocket Type 7402 telephone.\n"
         "\n"
         "DOS switches (anywhere inside a parameter not beginning with --, any case):\n"
         "  /com1            open COM1 at start without asking (wins over /com2)\n"
         "  /com2            open COM2 at start without asking\n"
         "  /Dnn             pause factor after short frames, two digits (default 18)\n"
         "  /M               monochrome colours\n"
         "  /E               dialog windows appear at once\n"
         "  /nm              no mouse\n"
         "  /Quorum          enable the item-hiding key of the menus\n"
         "\n"
         "Options (a value as --opt=VALUE or --opt VALUE; names never abbreviated):\n"
         "  --com1=DEVICE    serial device behind COM1 (default /dev/ttyS0; the USB serial\n"
         "                   adapter when exactly one is in /dev/serial/by-id)\n"
         "  --com2=DEVICE    serial device behind COM2 (default /dev/ttyS1)\n"
         "                   A DEVICE may be rfc2217://HOST:PORT (rfc2217://[ADDR]:PORT\n"
         "                   for IPv6): a serial port another machine serves (ser2net)\n"
         "  --demo           run against the virtual telephone on a fresh pseudo-terminal\n"
         "  --trace=FILE     log every byte to and from the telephone in FILE (mode 0600)\n"
         "  --config=FILE    read the configuration from FILE (see Configuration)\n"
         "  --config-example print a commented configuration file\n"
         "  --no-log         record nothing of this run in the service log\n"
         "  --list-ports     list the serial devices present and whether they open\n"
         "  --dump=FILE      show a data file or short-number file as the program reads it\n"
         "  --diff A B       compare two data files as compare does, each differing byte\n"
         "                   listed: status 0 equal, 1 different, 2 unreadable\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "\n"
         "Commands (no screen; no DOS switch is looked for):\n"
         "  read    --port=DEVICE FILE        read Customer and Country Data, save FILE;\n"
         "          a FILE named .CNF: the Alternative Texts too, the whole telephone\n"
         "  program --port=DEVICE... [--texts=FILE | --no-texts] [--blank-texts] FILE...\n"
         "          load each FILE in order, program; the texts come from a configuration\n"
         "          FILE, --texts=FILE or TYPE7402.CNF here (texts all blank count as\n"
         "          none); --no-texts leaves them out, --blank-texts sends blank ones\n"
         "  compare --port=DEVICE... [--list] FILE...  load each FILE in order, compare;\n"
         "          --list: after the verdicts every differing byte, one line each\n"
         "  esn     --port=DEVICE...          print the Electrical Serial Number\n"
         "  export  --port=DEVICE FILE        short numbers from the telephone into FILE\n"
         "  import  --port=DEVICE... FILE     short numbers from FILE into the telephone\n"
         "  clear   --port=DEVICE... --yes    empty the telephone's short numbers\n"
         "  --port=DEVICE    a telephone's device; \"...\": several at once; none given:\n"
         "                   the configuration's [bench] ports; rfc2217://HOST:7001-7064\n"
         "                   here and in [bench] ports: one port each\n"
         "  --delay=NN       pause factor after short frames, two digits (default 18)\n"
         "  --yes            confirm clear\n"
         "  --json           one JSON object per port on stdout (device, command, status,\n"
         "                   message, reason, esn, verdicts, differences, file), no\n"
         "                   other output there\n"
         "  --esn            read the ESN before the operation, for the service log\n"
         "  --no-log         record nothing of this run in the service log\n"
         "\n"
         "Service log ($XDG_STATE_HOME/type7402/service.log, default\n"
         "~/.local/state/type7402/service.log; JSON Lines, mode 0600):\n"
         "  one line per telephone operation, full-screen or per port of a command\n"
         "  log [--esn=N] [--since=DATE] [--json]  print it as a table; --esn: one\n"
         "                   telephone; --since: from DATE (YYYY-MM-DD or RFC 3339) on\n"
         "\n"
         "Configuration ($XDG_CONFIG_HOME/type7402/config, default\n"
         "~/.config/type7402/config, or --config=FILE; INI, the command line wins):\n"
         "  com1 = DEVICE    serial device behind COM1\n"
         "  com2 = DEVICE    serial device behind COM2\n"
         "  delay = NN       pause factor after short frames, as /Dnn and --delay\n"
         "  trace = DIR      one trace file per run in DIR, named by start time and port\n"
         "  log = on|off     the service log\n"
         "  [bench]\n"
         "  ports = DEVICE...  the telephones of a command given no --port\n"
         "  A key the program does not know, a bad value or an unreadable file:\n"
         "  \"type7402: FILE:LINE: reason\", status 2.\n"
         "\n"
         "Exit status:\n"
         "  0      ended through the menu; command done (compare: all match); --help,\n"
         "         --version, --list-ports; --dump of a file the program would take\n"
         "  1      the start failed (no terminal, no demo, menu or field file unusable);\n"
         "         compare: an area differs; --dump of a file the program would refuse\n"
         "  2      command line or configuration refused (unknown option, bad value,\n"
         "         FILE missing or malformed, trace file not created); --dump of an\n"
         "         unreadable file\n"
         "  3      a port cannot be opened or is held by another program\n"
         "  4      no telephone answering\n"
         "  5      a telephone of the wrong type\n"
         "  6      transfer failed\n"
         "  7      the FILE of read or export cannot be written (found before the\n"
         "         exchange), or standard output failed\n"
         "  128+n  ended by signal n\n"
         "\n"
         "Files:\n"
         "  TYPE7402.MNU, TYPE7402.EDT  menu and edit fields: current directory, then\n"
         "                              the data directory (share/type7402)\n"
         "  TYPE7402.CNF                configuration loaded at start (current directory)\n"
         "  *.SAV, *.CNF                station, texts and configuration data files\n"
         "  short-number files          99 lines \"nn NAME NUMBER\", CR LF or LF\n"
         "  $XDG_CONFIG_HOME/type7402/config  the configuration (see above)\n"
         "  $XDG_STATE_HOME/type7402/service.log  the service log (see above)\n"
         "  $XDG_STATE_HOME/type7402/demo  the demo's directory\n"
         "                              (default ~/.local/state/type7402/demo)\n"
         "\n"
         "See type7402(1).\n";
}

}  // namespace type7402
