#include "phone_options.h"

#include <array>
#include <string_view>
#include <utility>

namespace type7402::vphone {

namespace {

constexpr std::array<std::pair<std::string_view, Fault>, 12> kFaultNames = {{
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
}};

}  // namespace

const char* const kPhoneUsage =
    "usage: type7402-phone [--link PATH | --device PATH] [--state FILE] [--type 5|6]\n"
    "                      [--fault NAME]... [--pace] [--write-config FILE]\n"
    "                      [--exit-on-hangup] [--quiet-display]\n"
    "Plays the ETACS Pocket Type 7402 telephone on a new pseudo-terminal (its path is\n"
    "printed on stdout) or on a serial device. Protocol violations go to stderr.\n"
    "Faults: silent wrong-type no-handshake-ack bad-checksum no-frame-ack cut-frame\n"
    "        garbage oversize bad-slot entry-zero entry-over-99 long-number\n";

std::optional<PhoneOptions> ParsePhoneOptions(const std::vector<std::string>& arguments,
                                              std::string& error) {
  PhoneOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    auto value = [&](std::string& target) {
      if (i + 1 >= arguments.size()) {
        error = option + " needs a value";
        return false;
      }
      target = arguments[++i];
      return true;
    };
    std::string text;
    if (option == "--help" || option == "-h") {
      options.help = true;
    } else if (option == "--link") {
      if (!value(options.linkPath)) return std::nullopt;
    } else if (option == "--device") {
      if (!value(options.devicePath)) return std::nullopt;
    } else if (option == "--state") {
      if (!value(options.statePath)) return std::nullopt;
    } else if (option == "--write-config") {
      if (!value(options.configPath)) return std::nullopt;
    } else if (option == "--type") {
      if (!value(text)) return std::nullopt;
      if (text != "5" && text != "6") {
        error = "--type is 5 or 6";
        return std::nullopt;
      }
      options.phoneType = text[0] - '0';
    } else if (option == "--fault") {
      if (!value(text)) return std::nullopt;
      bool known = false;
      for (const auto& [name, fault] : kFaultNames) {
        if (name == text) {
          options.faults.insert(fault);
          known = true;
        }
      }
      if (!known) {
        error = "unknown fault " + text;
        return std::nullopt;
      }
    } else if (option == "--pace") {
      options.pace = true;
    } else if (option == "--exit-on-hangup") {
      options.exitOnHangup = true;
    } else if (option == "--quiet-display") {
      options.quietDisplay = true;
    } else {
      error = "unknown option " + option;
      return std::nullopt;
    }
  }
  if (!options.linkPath.empty() && !options.devicePath.empty()) {
    error = "--link and --device exclude each other";
    return std::nullopt;
  }
  return options;
}

}  // namespace type7402::vphone
