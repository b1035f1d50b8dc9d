#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "link/display/display_emulator.h"

namespace type7402 {

// Pause factor after short frames, in milliseconds per missing byte below
// 30; 0..99.
inline constexpr std::uint8_t kDefaultDelayFactor = 18;

// How a block transfer ended. Each number is that of the message code the
// operations map it onto.
enum class TransferCode : std::uint8_t {
  kDone = 0,
  kNoHandshake = 3,     // handshake not acknowledged
  kReceiveError = 4,    // a frame did not arrive intact
  kTransmitError = 5,   // a frame was not acknowledged
  kWriteDataError = 6,  // a frame does not fit
};

inline constexpr std::uint8_t kPhoneTypeUnknown = 7;

// Ticks EndExchange waits in all: before the end byte, after it, and after
// the closing command.
inline constexpr std::uint16_t kEndExchangeWaitTicks = 63;

// Bytes of the protocol.
inline constexpr std::uint8_t kAcknowledge = 0xBB;
inline constexpr std::uint8_t kEndOfBlock = 0xBD;
inline constexpr std::uint8_t kTestModeCommand = 0xDF;
inline constexpr std::uint8_t kTypeQueryCommand = 0xAB;

// Told the frame length (frame bytes, 0..255) of every frame that went
// through: received intact, or sent and acknowledged.
using FrameHook = std::function<void(std::uint8_t frameLength)>;

// Line bytes of a frame: two length nibbles, the frame bytes, two checksum
// nibbles.
inline constexpr std::uint32_t kFrameOverhead = 4;

// What a read asks for: the block, how its bytes travel, and where they go.
// The destination's size bounds what is stored.
struct ReadRequest {
  std::uint8_t blockId = 0;
  bool nibbleMode = false;  // each data byte travels as two nibbles
  std::span<std::uint8_t> destination;
  FrameHook afterFrame;
};

// What a write sends: all of `source`, in frames of at most `maxFrame` frame
// bytes (so half as many data bytes in nibble mode). Block 0 holds
// short-number records, one record per frame.
struct WriteRequest {
  std::uint8_t blockId = 0;
  bool nibbleMode = false;
  std::uint16_t maxFrame = 0;
  std::span<const std::uint8_t> source;
  FrameHook afterFrame;
};

// The frames a write will send and their line bytes (length, data and
// checksum of each; the end byte not counted), as far as the data can be
// cut into frames.
struct WritePlan {
  std::uint16_t frames = 0;
  std::uint32_t lineBytes = 0;
  std::uint32_t pauseMs = 0;  // the pauses after frames shorter than 30 bytes
};
// `delayFactor`: the ms of pause per byte a frame is short of 30.
WritePlan PlanWrite(const WriteRequest& request, std::uint8_t delayFactor = kDefaultDelayFactor);

// How a transfer ended: its result code, the data bytes stored (read) or
// acknowledged (write), and the frames received or acknowledged.
struct TransferResult {
  TransferCode code = TransferCode::kDone;
  std::uint16_t bytes = 0;
  std::uint8_t frames = 0;
};

// Everything said to the telephone beyond listening to its display: test
// mode, type query, end of exchange, and the framed transfer of one block.
// It talks through `port` and feeds what arrives between its own bytes to
// `display`. Time-outs count changes of the 16-bit tick counter (about 18.2
// a second) of the clock given in `services`; a wait of n ticks ends at
// the n-th change after it starts.
class BlockProtocol {
 public:
  BlockProtocol(SerialPortService& port, DisplayEmulator& display, const Services& services);
  BlockProtocol(const BlockProtocol&) = delete;
  BlockProtocol& operator=(const BlockProtocol&) = delete;

  // Waits n ticks, feeding every received byte to the display. Every wait
  // below that feeds the display has its own budget of display pauses
  // (kPauseBudgetMs); once a wait overruns it, the exchange has failed:
  // the display takes nothing more until the next EnterTestMode, and
  // EnterTestMode, EsnDialogue and EndExchange say false.
  void WaitTicks(std::uint16_t ticks);
  // True as soon as `wanted` arrives; other bytes are thrown away.
  bool WaitForByte(std::uint16_t ticks, std::uint8_t wanted);
  // True with the first byte that arrives within n ticks.
  bool ReceiveWithTimeout(std::uint16_t ticks, std::uint8_t& byte);

  // Starts an exchange: a new one, as far as display pauses go.
  bool EnterTestMode();
  // Type code 0..6, or 7 when none was recognised.
  std::uint8_t GetPhoneType();
  // True when an answer decided within n ticks; PhoneType() tells which.
  bool QueryPhoneType(std::uint16_t ticks);
  std::uint8_t PhoneType() const { return phoneType; }
  // False when the display pauses overran a wait of the exchange.
  bool EndExchange();
  bool PausesOverrun() const { return display.PausesOverrun(); }

  // The dialogue that reads the Electrical Serial Number: appends the digits
  // received to `esn` as "0".."9". A missing answer is remembered but the
  // dialogue goes on, so the telephone always sees the whole sequence;
  // false when any answer was missing.
  bool EsnDialogue(std::string& esn);

  // The pause factor after short frames of a write.
  void SetDelayFactor(std::uint8_t factor) { delayFactor = factor; }
  std::uint8_t DelayFactor() const { return delayFactor; }

  TransferResult ReadBlock(const ReadRequest& request);
  TransferResult WriteBlock(const WriteRequest& request);

  // The handshake of a read or a write, then the block number once it is
  // acknowledged.
  bool StartRead(std::uint8_t blockId);
  bool StartWrite(std::uint8_t blockId);

  // While `*flag` is set, a transfer stops at the next frame boundary as if
  // that frame had failed: a read acknowledges no further frame, a write
  // sends no further frame and no end byte, and no new block starts. The
  // caller then ends the exchange as after any failure. Null (the default)
  // never stops; the flag may be set from a signal handler.
  // A stop also cuts a display pause short.
  void SetStopFlag(const std::atomic<bool>* flag) {
    stopFlag = flag;
    display.SetStopFlag(flag);
  }

 private:
  // The port's and the display's calls the protocol is written in.
  void SendByte(std::uint8_t byte) { port.SendByte(byte); }
  bool PollDisplay() { return display.PollDisplay(); }
  void Report(const LinkEvent& event) const { port.Report(event); }
  Clock& TheClock() const { return *services.clock; }

  bool StopRequested() const {
    return stopFlag != nullptr && stopFlag->load(std::memory_order_relaxed);
  }
  // Takes what the display is sent until nothing waits (or the pauses
  // overrun).
  void DrainDisplay() {
    while (PollDisplay()) {
    }
  }
  void WaitTicksWithinBudget(std::uint16_t ticks);
  bool StartTransfer(std::uint8_t direction, std::uint8_t blockId);
  void SendEsnByte(std::uint8_t byte);
  bool AwaitEsnReady();
  bool ReceiveEsnDigit(std::string& esn);
  bool SendFrame();
  // Fills frameBuf and acknowledges it; false when the frame did not arrive
  // intact. `ended` is set when the end byte came instead of a frame.
  bool ReceiveFrame(bool& ended);
  // The frame after its first byte; frameBuf[0] is its length once known.
  // On failure `fault` says why (its count the line bytes that came).
  bool ReceiveFrameRest(std::uint8_t high, LinkEvent& fault);
  // Frame data from `source[0..count)`, nibble-split in nibble mode; count
  // is cut to what the frame buffer holds.
  void PackFrame(std::span<const std::uint8_t> source, std::uint16_t count, bool nibbleMode);
  void UnpackFrame(std::span<std::uint8_t> destination, std::uint16_t count, bool nibbleMode);
  SerialPortService& port;
  DisplayEmulator& display;
  const Services services;
  std::array<std::uint8_t, 256> frameBuf{};  // [0] length, [1..255] data
  std::uint8_t phoneType = kPhoneTypeUnknown;
  const std::atomic<bool>* stopFlag = nullptr;
  std::uint8_t delayFactor = kDefaultDelayFactor;
};

}  // namespace type7402
