/*
 * Turns the command line into PhoneOptions with the help of tables. ParseOptionList first splits
 * the arguments by kPhoneOptions into options and operands; Apply then stores one option at a
 * time, trying the flag table, the path table and last the options whose value needs a check. A
 * new option therefore needs an entry in kPhoneOptions and a place in Apply. A refusal sets
 * `error` and returns nothing, so half-read options do not reach the caller.
 */
#include "phone_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/base/option_parser.h"

namespace type7402::vphone {

namespace {

// The count has to match the list: too small does not compile, too large leaves entries with an
// empty name that stand for the first enumerator, kSilent.
constexpr std::array<std::pair<std::string_view, Fault>, 13> kFaultNames = {{
    {"silent", Fault::kSilent},
    {"wrong-type", Fault::kWrongType},
    {"no-handshake-ack", Fault::kNoHandshakeAck},
    {"bad-checksum", Fault::kBadChecksum},
    {"no-frame-ack", Fault::kNoFrameAck},
    {"cut-frame", Fault::kCutFrame},
    {"garbage", Fault::kGarbage},
    {"oversize", Fault::kOversize},
    {"bad-slot", Fault::kBadSlot},
    {"entry-zero", Fault::kEntryZero},
    {"entry-over-99", Fault::kEntryOver99},
    {"long-number", Fault::kLongNumber},
    {"no-esn-answer", Fault::kNoEsnAnswer},
}};

}  // namespace

// A const object is local to its file by default; the extern declaration in the included header is
// what lets main.cpp link to this one.
const char* const kPhoneUsage =
    "usage: type7402-phone [--link PATH | --device PATH] [--state FILE] [--type 5|6]\n"
    "                      [--fault NAME]... [--pace] [--write-config FILE]\n"
    "                      [--exit-on-hangup] [--quiet-display] [--pause-stream]\n"
    "                      [--hang-up-after MS]\n"
    "       type7402-phone --help | --version\n"
    "\n"
    "Plays the ETACS Pocket Type 7402 telephone on a new pseudo-terminal (its path is\n"
    "printed on stdout) or on a serial device. Protocol violations go to stderr.\n"
    "\n"
    "Options (a value as --opt VALUE or --opt=VALUE; names never abbreviated):\n"
    "  --link PATH          make PATH a symbolic link to the pseudo-terminal's slave\n"
    "  --device PATH        serve a real serial device instead (null-modem testing)\n"
    "  --state FILE         keep the memory areas, ESN and short numbers in FILE\n"
    "                       (created on first use; without it nothing is kept)\n"
    "  --type 5|6           the telephone type answered to the type query (default 6)\n"
    "  --fault NAME         misbehave as NAME (below); may be given several times\n"
    "  --pace               pace the line at 600 baud, 60 bytes a second each way\n"
    "  --write-config FILE  write the service program's TYPE7402.CNF from the state\n"
    "  --exit-on-hangup     end when the program closes the line\n"
    "  --quiet-display      send no display stream while idle\n"
    "  --pause-stream       while idle, send the display pause \";\" (2.5 s) 50 times\n"
    "                       a second instead of the display texts\n"
    "  --hang-up-after MS   MS milliseconds after the program opens the line, go away\n"
    "                       as an unplugged adapter does: the line and its path\n"
    "                       vanish and the telephone ends\n"
    "  --help, -h           show this text\n"
    "  --version            show the version\n"
    "\n"
    "Faults:\n"
    "  silent             never enters test mode, answers nothing\n"
    "  wrong-type         answers the type query with a type the program refuses\n"
    "  no-handshake-ack   does not acknowledge read or write handshakes\n"
    "  bad-checksum       the first frame of each block it sends has a wrong checksum\n"
    "  no-frame-ack       does not acknowledge the frames it receives\n"
    "  cut-frame          the first frame of every block it sends stops half way\n"
    "  garbage            stray bytes before every frame, end byte and acknowledge\n"
    "  oversize           every block it sends holds more than the program can take\n"
    "  bad-slot           the first Country record it sends names slot 8\n"
    "  entry-zero         block 0 starts with a record for entry 0\n"
    "  entry-over-99      block 0 starts with a record for entry 100\n"
    "  long-number        block 0 starts with a record of 33 digits\n"
    "  no-esn-answer      answers the ESN request without a digit\n"
    "\n"
    "Exit status: 0 ended by a signal, a hang-up or --help/--version; 1 the line or\n"
    "the state file could not be had; 2 a refused command line.\n";

namespace {

// An option listed here but not handled in Apply would fall through to the fault names there and
// be refused as an unknown fault.
constexpr OptionSpec kPhoneOptions[] = {
    FinalFlag("--help"),
    FinalFlag("-h"),
    FinalFlag("--version"),
    Flag("--pace"),
    Flag("--exit-on-hangup"),
    Flag("--quiet-display"),
    Flag("--pause-stream"),
    WithValue("--link", "a path"),
    WithValue("--device", "a path"),
    WithValue("--state", "a file"),
    WithValue("--write-config", "a file"),
    WithValue("--type", "5 or 6"),
    WithValue("--fault", "a fault's name"),
    WithValue("--hang-up-after", "milliseconds"),
};

// Pairs an option with the bool member it sets, so that a further plain flag needs a table row and
// no code.
struct FlagOption {
  std::string_view name;
  bool PhoneOptions::*flag;
};
constexpr FlagOption kFlags[] = {
    {"--help", &PhoneOptions::help},
    {"-h", &PhoneOptions::help},
    {"--version", &PhoneOptions::version},
    {"--pace", &PhoneOptions::pace},
    {"--exit-on-hangup", &PhoneOptions::exitOnHangup},
    {"--quiet-display", &PhoneOptions::quietDisplay},
    {"--pause-stream", &PhoneOptions::pauseStream},
};

// The same for options that store their value as it is. Given twice, the later value replaces the
// earlier one.
struct PathOption {
  std::string_view name;
  std::string PhoneOptions::*path;
};
constexpr PathOption kPaths[] = {
    {"--link", &PhoneOptions::linkPath},
    {"--device", &PhoneOptions::devicePath},
    {"--state", &PhoneOptions::statePath},
    {"--write-config", &PhoneOptions::configPath},
};

// One option read into `options`; false, with `error` set, for a value it
// does not take.
bool Apply(const GivenOption& given, PhoneOptions& options, std::string& error) {
  const std::string_view option = given.name;
  const std::string& text = given.value;
  if (const auto* flag = std::ranges::find(kFlags, option, &FlagOption::name);
      flag != std::end(kFlags)) {
    options.*(flag->flag) = true;
    return true;
  }
  if (const auto* path = std::ranges::find(kPaths, option, &PathOption::name);
      path != std::end(kPaths)) {
    options.*(path->path) = text;
    return true;
  }
  // Zero is allowed and means at once; a negative number is refused because a negative
  // hangUpAfterMs stands for no timer.
  if (option == "--hang-up-after") {
    int ms = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // from_chars stops at the first character that is no digit, so "500ms" reads as 500 with `end`
    // at the "m"; comparing `end` with the end of the text refuses it. Empty text and numbers too
    // large for an int come back as a failure.
    if (failure != std::errc() || end != text.data() + text.size() || ms < 0) {
      error = "--hang-up-after needs milliseconds";
      return false;
    }
    options.hangUpAfterMs = ms;
    return true;
  }
  if (option == "--type") {
    if (text != "5" && text != "6") {
      error = "--type needs 5 or 6";
      return false;
    }
    // The check above leaves a single digit, so '6' - '0' gives 6.
    options.phoneType = text[0] - '0';
    return true;
  }
  // What gets this far is taken for --fault, without asking for its name. Faults collect in a set,
  // so naming one twice changes nothing and different ones act together.
  bool known = false;
  for (const auto& [name, fault] : kFaultNames) {
    if (name == text) {
      options.faults.insert(fault);
      known = true;
    }
  }
  if (!known) error = "unknown fault " + text;
  return known;
}

}  // namespace

std::optional<PhoneOptions> ParsePhoneOptions(const std::vector<std::string>& arguments,
                                              std::string& error) {
  const ParsedOptions parsed = ParseOptionList(arguments, kPhoneOptions);
  if (!parsed.Read()) {
    error = parsed.refusal;
    return std::nullopt;
  }
  if (!parsed.operands.empty()) {
    error = "type7402-phone does not take " + parsed.operands.front();
    return std::nullopt;
  }
  PhoneOptions options;
  for (const GivenOption& given : parsed.options) {
    if (!Apply(given, options, error)) return std::nullopt;
  }
  // Checked after the loop, so the order in which the two were given does not matter.
  if (!options.linkPath.empty() && !options.devicePath.empty()) {
    error = "--link and --device exclude each other";
    return std::nullopt;
  }
  return options;
}

}  // namespace type7402::vphone
