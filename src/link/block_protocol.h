#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "link/display_emulator.h"

namespace type7402 {

// Pause factor after short frames, in milliseconds per missing byte below
// 30; 0..99, set at start-up from "/Dnn".
extern std::uint8_t delayFactor;
inline constexpr std::uint8_t kDefaultDelayFactor = 18;

// Results of a telephone operation. 0, 3..6 come from the block transfer;
// 1 and 2 are given by the callers around it. They double as message codes.
inline constexpr std::uint8_t kTransferDone = 0;
inline constexpr std::uint8_t kTransferNoTestMode = 1;      // EnterTestMode failed
inline constexpr std::uint8_t kTransferWrongPhone = 2;      // type not accepted
inline constexpr std::uint8_t kTransferNoHandshake = 3;     // handshake not acknowledged
inline constexpr std::uint8_t kTransferReceiveError = 4;    // a frame did not arrive intact
inline constexpr std::uint8_t kTransferTransmitError = 5;   // a frame was not acknowledged
inline constexpr std::uint8_t kTransferWriteDataError = 6;  // a frame does not fit

inline constexpr std::uint8_t kPhoneTypeUnknown = 7;

// Bytes of the protocol.
inline constexpr std::uint8_t kAcknowledge = 0xBB;
inline constexpr std::uint8_t kEndOfBlock = 0xBD;
inline constexpr std::uint8_t kTestModeCommand = 0xDF;
inline constexpr std::uint8_t kTypeQueryCommand = 0xAB;

// Everything said to the telephone beyond listening to its display: test
// mode, type query, end of exchange, and the framed transfer of one block.
// Time-outs count changes of the 16-bit tick counter (about 18.2 a second);
// a wait of n ticks ends at the n-th change after it starts.
class BlockProtocol : public DisplayEmulator {
 public:
  // Waits n ticks, feeding every received byte to the display.
  void WaitTicks(std::uint16_t ticks);
  // True as soon as `wanted` arrives; other bytes are thrown away.
  bool WaitForByte(std::uint16_t ticks, std::uint8_t wanted);
  // True with the first byte that arrives within n ticks.
  bool ReceiveWithTimeout(std::uint16_t ticks, std::uint8_t& byte);

  bool EnterTestMode();
  // Type code 0..6, or 7 when none was recognised.
  std::uint8_t GetPhoneType();
  bool QueryPhoneType(std::uint16_t ticks);
  void EndExchange();

  // Caller sets nibbleMode, dataPtr (its size bounds what is stored) and
  // blockId. Afterwards byteCount and frameCount tell what arrived.
  std::uint8_t ReadBlock();
  // Caller sets nibbleMode, maxFrame, dataPtr, byteCount and blockId.
  std::uint8_t WriteBlock();

  bool StartRead();
  bool StartWrite();
  bool SendFrame();
  bool ReceiveFrame();
  // Frame data from `source[0..count)`, nibble-split in nibble mode; count
  // is cut to what the frame buffer holds.
  void PackFrame(std::span<const std::uint8_t> source, std::uint16_t count);
  void UnpackFrame(std::span<std::uint8_t> destination, std::uint16_t count);

  std::uint8_t nibbleMode = 0;  // 1: each data byte travels as two nibbles
  std::span<std::uint8_t> dataPtr;
  std::uint16_t byteCount = 0;
  std::uint8_t frameCount = 0;
  std::uint8_t blockId = 0;
  std::array<std::uint8_t, 256> frameBuf{};  // [0] length, [1..255] data
  std::uint16_t maxFrame = 0;
  std::uint8_t moreFrames = 0;
  std::uint8_t phoneType = kPhoneTypeUnknown;

 private:
  bool StartTransfer(std::uint8_t direction);
  // Data bytes the next frame of a write carries, or 0 when it cannot be
  // built (result 6).
  std::uint16_t NextFrameSize(std::span<const std::uint8_t> remaining) const;
};

}  // namespace type7402
