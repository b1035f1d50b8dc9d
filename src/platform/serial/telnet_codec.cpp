/*
 * Writes and reads the telnet framing of a serial line. The Append functions add to the end of the
 * caller's buffer, and TelnetDecoder works byte by byte, keeping its state between calls to Feed.
 * TelnetNegotiation keeps a record per option for each end; it takes the verb and option of a
 * decoded kOption event through Take and appends the answer. The two classes share nothing, so the
 * caller carries events from one to the other. Start comes before Take, or the far end's grants
 * would be answered as if they were its own requests.
 */
#include "platform/serial/telnet_codec.h"

namespace type7402 {

using namespace telnet;

// The bytes 41 FF become 41 FF FF, so a lone FF on the wire can only start a command.
void AppendTelnetData(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& wire) {
  for (const std::uint8_t byte : data) {
    wire.push_back(byte);
    if (byte == kIac) wire.push_back(kIac);
  }
}

void AppendTelnetOption(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& wire) {
  wire.insert(wire.end(), {kIac, verb, option});
}

void AppendComPortCommand(std::uint8_t command, std::span<const std::uint8_t> value,
                          std::vector<std::uint8_t>& wire) {
  // Only the value has its 0xFF doubled; the command goes out as given. Setting 9600 baud (0x2580)
  // sends FF FA 2C 01 00 00 25 80 FF F0.
  wire.insert(wire.end(), {kIac, kSb, kOptionComPort, command});
  AppendTelnetData(value, wire);
  wire.insert(wire.end(), {kIac, kSe});
}

std::array<std::uint8_t, 4> BaudRateValue(std::uint32_t baud) {
  return {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
          static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)};
}

std::uint32_t BaudRateOf(std::span<const std::uint8_t> value) {
  if (value.size() != 4) return 0;
  // Widened before the shift: a plain uint8_t would become a signed int, and a top byte of 128 or
  // more would reach its sign bit.
  return (std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
         (std::uint32_t{value[2]} << 8) | std::uint32_t{value[3]};
}

void TelnetDecoder::Feed(std::span<const std::uint8_t> wire, std::vector<std::uint8_t>& data,
                         std::vector<TelnetEvent>& events) {
  for (const std::uint8_t byte : wire) {
    switch (state) {
      case State::kData:
        if (byte == kIac) {
          state = State::kIac;
        } else {
          data.push_back(byte);
        }
        break;
      case State::kIac:
        AfterIac(byte, data, events);
        break;
      case State::kOption:
        // `verb` was kept by AfterIac, perhaps in an earlier call to Feed.
        events.push_back(TelnetEvent::Option(verb, byte));
        state = State::kData;
        break;
      case State::kSubOption:
        subOption = byte;
        // The bytes and the cut mark of the last subnegotiation are still there, as
        // EndSubnegotiation does not clear them.
        sub.clear();
        subCut = false;
        state = State::kSub;
        break;
      case State::kSub:
        if (byte == kIac) {
          state = State::kSubIac;
        } else {
          AddToSubnegotiation(byte);
        }
        break;
      case State::kSubIac:
        if (byte == kIac) {
          // A doubled 0xFF inside a subnegotiation is one byte of its value.
          AddToSubnegotiation(byte);
          state = State::kSub;
          break;
        }
        // IAC SE ends a subnegotiation; any other command after IAC ends
        // it as well and is then taken as the command it is.
        EndSubnegotiation(events);
        // Sets the next state as well; the closing SE leads back to data without an event.
        AfterIac(byte, data, events);
        break;
    }
  }
}

void TelnetDecoder::AfterIac(std::uint8_t byte, std::vector<std::uint8_t>& data,
                             std::vector<TelnetEvent>& events) {
  state = State::kData;
  // Tested first because 255 would also pass the `>= kWill` test below; what that one then catches
  // is 251 to 254, the four option verbs.
  if (byte == kIac) {
    data.push_back(byte);
  } else if (byte >= kWill) {
    verb = byte;
    state = State::kOption;
  } else if (byte == kSb) {
    state = State::kSubOption;
  } else if (byte != kSe) {
    events.push_back(TelnetEvent::OtherCommand(byte));
  }
}

void TelnetDecoder::AddToSubnegotiation(std::uint8_t byte) {
  // The command byte and at most kMostSubnegotiation bytes of value.
  if (sub.size() <= kMostSubnegotiation) {
    sub.push_back(byte);
  } else {
    // The 66th byte and those after it are dropped, but the state machine still follows them to
    // the end, so the line's data resumes at the right place.
    subCut = true;
  }
}

void TelnetDecoder::EndSubnegotiation(std::vector<TelnetEvent>& events) {
  // An empty subnegotiation has no command byte for front() to read.
  if (subOption != kOptionComPort || sub.empty()) return;
  TelnetEvent event = TelnetEvent::ComPort(sub.front(), {sub.begin() + 1, sub.end()});
  event.cut = subCut;
  events.push_back(std::move(event));
}

void TelnetNegotiation::Start(std::vector<std::uint8_t>& wire) {
  for (const std::uint8_t option : {kOptionBinary, kOptionSuppressGoAhead, kOptionComPort}) {
    // Marks the request as ours, so that Agree takes the far end's grant without answering it.
    here[option].asked = true;
    AppendTelnetOption(kWill, option, wire);
  }
  for (const std::uint8_t option : {kOptionBinary, kOptionSuppressGoAhead}) {
    there[option].asked = true;
    AppendTelnetOption(kDo, option, wire);
  }
}

bool TelnetNegotiation::WantedHere(std::uint8_t option) {
  return option == kOptionBinary || option == kOptionSuppressGoAhead || option == kOptionComPort;
}

bool TelnetNegotiation::WantedThere(std::uint8_t option) {
  return option == kOptionBinary || option == kOptionSuppressGoAhead;
}

// A repeated request finds the option enabled and gets no answer. A later agreement also takes
// back an earlier refusal.
void TelnetNegotiation::Agree(Side& side, std::uint8_t answer, std::uint8_t option,
                              std::vector<std::uint8_t>& wire) {
  if (side.enabled) return;
  side.enabled = true;
  side.refused = false;
  // A request of ours that the far end grants needs no answer.
  if (!side.asked) AppendTelnetOption(answer, option, wire);
  side.asked = false;
}

// Switching off an enabled option is confirmed; the refusal of a request of ours is only noted. An
// option neither enabled nor asked for stays as it is, in silence.
void TelnetNegotiation::Disagree(Side& side, std::uint8_t answer, std::uint8_t option,
                                 std::vector<std::uint8_t>& wire) {
  if (side.enabled) {
    side.enabled = false;
    side.refused = true;
    AppendTelnetOption(answer, option, wire);
  } else if (side.asked) {
    side.asked = false;
    side.refused = true;
  }
}

void TelnetNegotiation::Take(std::uint8_t verb, std::uint8_t option,
                             std::vector<std::uint8_t>& wire) {
  // DO and DONT speak of what this end performs, WILL and WONT of what the far end does, hence
  // `here` for the first pair and `there` for the second.
  switch (verb) {
    case kDo:
      if (WantedHere(option)) {
        Agree(here[option], kWill, option, wire);
      } else {
        // Refused without a record, so a DONT that follows finds the option off and draws no
        // answer.
        AppendTelnetOption(kWont, option, wire);
      }
      break;
    case kDont:
      Disagree(here[option], kWont, option, wire);
      break;
    case kWill:
      if (WantedThere(option)) {
        Agree(there[option], kDo, option, wire);
      } else {
        AppendTelnetOption(kDont, option, wire);
      }
      break;
    case kWont:
      Disagree(there[option], kDont, option, wire);
      break;
    default:
      break;
  }
}

bool TelnetNegotiation::BinaryBothWays() const {
  return here[kOptionBinary].enabled && there[kOptionBinary].enabled;
}

bool TelnetNegotiation::ComPortAccepted() const { return here[kOptionComPort].enabled; }

std::string TelnetNegotiation::Refusal() const {
  // A refusal in either direction counts. Suppress-go-ahead is not looked at, so its refusal goes
  // unreported.
  if (here[kOptionBinary].refused || there[kOptionBinary].refused) {
    return "refuses binary transmission";
  }
  if (here[kOptionComPort].refused) return "refuses the COM-PORT option";
  return {};
}

}  // namespace type7402
