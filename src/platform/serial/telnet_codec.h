#pragma once

// The telnet framing of a serial line served over TCP with the COM-PORT
// option: the bytes of the line with 0xFF doubled, option negotiation
// (WILL/WONT/DO/DONT) and COM-PORT subnegotiations that set and query the
// far end's serial line. Pure: no descriptor, no clock.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace type7402 {

namespace telnet {

inline constexpr std::uint8_t kIac = 255;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kSe = 240;

inline constexpr std::uint8_t kOptionBinary = 0;
inline constexpr std::uint8_t kOptionSuppressGoAhead = 3;
inline constexpr std::uint8_t kOptionComPort = 44;

// COM-PORT commands as the client sends them; the server answers each with
// the same number plus kServerReply.
inline constexpr std::uint8_t kSetBaudRate = 1;
inline constexpr std::uint8_t kSetDataSize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopSize = 4;
inline constexpr std::uint8_t kSetControl = 5;
inline constexpr std::uint8_t kPurgeData = 12;
inline constexpr std::uint8_t kServerReply = 100;

// Values of the commands above that the client uses. A value 0 asks for
// the current setting without changing it.
inline constexpr std::uint8_t kAskValue = 0;
inline constexpr std::uint8_t kParityNone = 1;
inline constexpr std::uint8_t kControlNoFlow = 1;
inline constexpr std::uint8_t kControlDtrOn = 8;
inline constexpr std::uint8_t kControlRtsOn = 11;
inline constexpr std::uint8_t kPurgeReceived = 1;

}  // namespace telnet

// Appends the line's bytes to `wire` with every 0xFF doubled.
void AppendTelnetData(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& wire);
// Appends IAC `verb` `option`.
void AppendTelnetOption(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& wire);
// Appends IAC SB COM-PORT `command` `value` IAC SE, 0xFF in the value doubled.
void AppendComPortCommand(std::uint8_t command, std::span<const std::uint8_t> value,
                          std::vector<std::uint8_t>& wire);
// A baud rate as SET-BAUDRATE carries it: four bytes, most significant first.
std::array<std::uint8_t, 4> BaudRateValue(std::uint32_t baud);
// The baud rate in a SET-BAUDRATE value; 0 when the value is not 4 bytes.
std::uint32_t BaudRateOf(std::span<const std::uint8_t> value);

// Something other than the line's bytes that came from the far end.
struct TelnetEvent {
  enum class Kind : std::uint8_t {
    kOption,        // `verb` (WILL/WONT/DO/DONT) about `option`
    kComPort,       // a COM-PORT subnegotiation: `command` and its value
    kOtherCommand,  // a two-byte command (NOP, GA, ...), in `verb`
  };
  Kind kind = Kind::kOption;
  std::uint8_t verb = 0;
  std::uint8_t option = 0;
  std::uint8_t command = 0;
  std::vector<std::uint8_t> value;
  // The subnegotiation was longer than kMostSubnegotiation: its value is cut.
  bool cut = false;

  static TelnetEvent Option(std::uint8_t verb, std::uint8_t option) {
    TelnetEvent event;
    event.verb = verb;
    event.option = option;
    return event;
  }
  static TelnetEvent ComPort(std::uint8_t command, std::vector<std::uint8_t> value) {
    TelnetEvent event;
    event.kind = Kind::kComPort;
    event.command = command;
    event.value = std::move(value);
    return event;
  }
  static TelnetEvent OtherCommand(std::uint8_t verb) {
    TelnetEvent event;
    event.kind = Kind::kOtherCommand;
    event.verb = verb;
    return event;
  }

  friend bool operator==(const TelnetEvent&, const TelnetEvent&) = default;
};

// Splits what the far end sends into the line's bytes and telnet events. A
// command or subnegotiation split across reads is taken whole when its rest
// comes; subnegotiations of other options are skipped.
class TelnetDecoder {
 public:
  // Longer subnegotiation values are cut (COM-PORT answers are at most 4 bytes).
  static constexpr std::size_t kMostSubnegotiation = 64;

  void Feed(std::span<const std::uint8_t> wire, std::vector<std::uint8_t>& data,
            std::vector<TelnetEvent>& events);

 private:
  enum class State : std::uint8_t { kData, kIac, kOption, kSubOption, kSub, kSubIac };
  void AfterIac(std::uint8_t byte, std::vector<std::uint8_t>& data,
                std::vector<TelnetEvent>& events);
  void AddToSubnegotiation(std::uint8_t byte);
  void EndSubnegotiation(std::vector<TelnetEvent>& events);

  State state = State::kData;
  std::uint8_t verb = 0;
  std::uint8_t subOption = 0;
  std::vector<std::uint8_t> sub;
  bool subCut = false;
};

// The client's side of the option negotiation: BINARY and SUPPRESS-GO-AHEAD
// both ways and COM-PORT from the client; every other option refused. A
// request is answered only when it changes the option's state, so the two
// sides never answer each other in a loop.
class TelnetNegotiation {
 public:
  // The client's own requests, sent once at the start.
  void Start(std::vector<std::uint8_t>& wire);
  // Takes the far end's `verb` about `option`; appends the answer, if one
  // is due, to `wire`.
  void Take(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& wire);

  // The far end agreed to binary transmission in both directions.
  bool BinaryBothWays() const;
  // The far end accepted the COM-PORT option.
  bool ComPortAccepted() const;
  // What the far end refused that the line needs, in a few words; empty
  // while nothing needed was refused.
  std::string Refusal() const;

 private:
  struct Side {
    bool enabled = false;
    bool asked = false;
    bool refused = false;
  };
  static bool WantedHere(std::uint8_t option);
  static bool WantedThere(std::uint8_t option);
  static void Agree(Side& side, std::uint8_t answer, std::uint8_t option,
                    std::vector<std::uint8_t>& wire);
  static void Disagree(Side& side, std::uint8_t answer, std::uint8_t option,
                       std::vector<std::uint8_t>& wire);

  // Indexed by option number: whether this end (`here`) or the far end
  // (`there`) performs it.
  std::array<Side, 256> here{};
  std::array<Side, 256> there{};
};

}  // namespace type7402
