/*
 * Exchanges blocks of data with the telephone as acknowledged, checksummed frames, and handles
 * test mode, the type query and the end of an exchange. ReadBlock and WriteBlock each open with
 * the StartTransfer handshake, then move one frame at a time through the shared frameBuf, whose
 * byte 0 is the length. ReceiveFrame signals the end of a block through moreFrames, while
 * WriteBlock counts byteCount down and sends the end mark itself. Waits built on WatchBytes
 * consume what arrives as protocol bytes; WaitTicks passes it to the display instead.
 */
#include "link/block_protocol.h"

#include <algorithm>
#include <string_view>

#include "platform/services.h"

namespace type7402 {

std::uint8_t delayFactor = kDefaultDelayFactor;

namespace {

constexpr std::uint8_t kHandshakeStart = 0xCB;
constexpr std::uint8_t kHandshakeSecond = 0xC9;
constexpr std::uint8_t kDirectionRead = 0xC1;
constexpr std::uint8_t kDirectionWrite = 0xC2;
constexpr std::uint8_t kDirectionEnd = 0xC9;
constexpr std::uint8_t kHandshakeEnd = 0xCC;

constexpr std::uint16_t kTestModeTicks = 60;
constexpr std::uint16_t kSettleTicks = 9;
constexpr std::uint16_t kTypeQueryTicks = 18;
constexpr std::uint16_t kEndExchangeTicks = 45;
constexpr std::uint16_t kHandshakeTicks = 9;
constexpr std::uint16_t kFrameAckTicks = 85;
constexpr std::uint16_t kByteGapTicks = 9;

constexpr std::uint8_t kTypeAnswerCount = 12;  // answers 0x00..0x0B
constexpr std::uint8_t kTypeVotes = 3;
// Type code for each answer byte 0x00..0x0B.
constexpr std::array<std::uint8_t, kTypeAnswerCount> kPhoneTypeByAnswer = {0, 1, 2, 3, 4, 7,
                                                                           7, 5, 7, 7, 7, 6};

constexpr std::string_view kTestInput = "TEST INPUT";
constexpr std::size_t kTestInputPosition = kLine2Length - kTestInput.size();  // 0-based 22

// Frames shorter than this are followed by a pause of delayFactor ms per missing byte.
constexpr std::uint16_t kShortFrame = 30;
// Short-number records: a fixed 12 bytes plus the digits packed two a byte.
constexpr std::uint16_t kRecordFixedBytes = 12;
constexpr std::uint16_t kRecordHeaderBytes = 4;

constexpr bool IsNibble(std::uint8_t byte) { return byte <= 15; }

Clock& TheClock() { return *Platform().clock; }

// n times: note the tick counter and, until it changes, hand every received
// byte to `take`, which ends the watch early by returning true. Idles
// whenever nothing has arrived. True when `take` ended it.
template <typename Take>
bool WatchBytes(SerialPortService& link, std::uint16_t ticks, Take take) {
  Clock& clock = TheClock();
  const Clock::TickWait counting(clock);
  for (std::uint16_t i = 0; i < ticks; ++i) {
    // Noted afresh for each tick and compared only for change, so a wrap of the 16-bit counter
    // does no harm. The first tick may already be partly over, so n ticks can last almost one tick
    // less.
    const std::uint16_t noted = clock.Ticks();
    while (clock.Ticks() == noted) {
      std::uint8_t byte = 0;
      if (!link.ReceiveByte(byte)) {
        clock.IdleWait();
      } else if (take(byte)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void BlockProtocol::WaitTicks(std::uint16_t ticks) {
  Clock& clock = TheClock();
  const Clock::TickWait counting(clock);
  for (std::uint16_t i = 0; i < ticks; ++i) {
    const std::uint16_t noted = clock.Ticks();
    // Polls at least once per tick and idles only when PollDisplay had nothing to handle, so a
    // burst of display bytes is worked off without pauses.
    do {
      if (!PollDisplay()) clock.IdleWait();
    } while (clock.Ticks() == noted);
  }
}

bool BlockProtocol::WaitForByte(std::uint16_t ticks, std::uint8_t wanted) {
  return WatchBytes(*this, ticks, [wanted](std::uint8_t byte) { return byte == wanted; });
}

bool BlockProtocol::ReceiveWithTimeout(std::uint16_t ticks, std::uint8_t& byte) {
  return WatchBytes(*this, ticks, [&byte](std::uint8_t received) {
    byte = received;
    return true;
  });
}

bool BlockProtocol::EnterTestMode() {
  while (PollDisplay()) {
  }
  for (int i = 0; i < 3; ++i) SendByte(kTestModeCommand);
  for (std::uint16_t wait = 1;; ++wait) {
    WaitTicks(1);
    // The limit is tested before the text, so the display is looked at after ticks 1 to 59 and the
    // 60th gives up.
    if (wait == kTestModeTicks) return false;
    const std::string text = Line2Text();
    if (text.find(kTestInput) == kTestInputPosition) break;
  }
  WaitTicks(kSettleTicks);
  return true;
}

std::uint8_t BlockProtocol::GetPhoneType() {
  for (int i = 0; i < 3; ++i) SendByte(kTypeQueryCommand);
  return QueryPhoneType(kTypeQueryTicks) ? phoneType : kPhoneTypeUnknown;
}

// Takes an answer once it has arrived three times, not necessarily in a row: 7, 2, 7, 7 settles on
// answer 7, type code 5. True means only that an answer won the vote, since several answers map to
// kPhoneTypeUnknown.
bool BlockProtocol::QueryPhoneType(std::uint16_t ticks) {
  phoneType = kPhoneTypeUnknown;
  std::array<std::uint8_t, kTypeAnswerCount> votes{};
  const bool decided = WatchBytes(*this, ticks, [&](std::uint8_t byte) {
    // The range test must come first, as it keeps the index inside votes.
    if (byte >= kTypeAnswerCount || ++votes[byte] < kTypeVotes) return false;
    phoneType = kPhoneTypeByAnswer[byte];
    return true;
  });
  if (!decided) WaitTicks(kSettleTicks);
  return decided;
}

void BlockProtocol::EndExchange() {
  while (PollDisplay()) {
  }
  WaitTicks(kSettleTicks);
  SendByte(kEndOfBlock);
  WaitTicks(kSettleTicks);
  // The same opening as a transfer but with the end direction and a doubled final byte; no
  // acknowledgement is awaited.
  for (std::uint8_t byte :
       {kHandshakeStart, kHandshakeSecond, kDirectionEnd, kHandshakeEnd, kHandshakeEnd}) {
    SendByte(byte);
  }
  WaitTicks(kEndExchangeTicks);
}

bool BlockProtocol::StartTransfer(std::uint8_t direction) {
  for (std::uint8_t byte : {kHandshakeStart, kHandshakeSecond, direction, kHandshakeEnd}) {
    SendByte(byte);
  }
  // The block id goes out only after the acknowledgement.
  if (!WaitForByte(kHandshakeTicks, kAcknowledge)) return false;
  SendByte(blockId);
  return true;
}

bool BlockProtocol::StartRead() { return StartTransfer(kDirectionRead); }

bool BlockProtocol::StartWrite() { return StartTransfer(kDirectionWrite); }

// Sends the length as two nibbles, the data, then the low eight bits of the sum as two nibbles.
// The sum adds the length's nibbles, not the length: data 5 and 9 give 0 + 2 + 5 + 9 = 16, sent as
// 1 and 0. A missing acknowledgement is not retried.
bool BlockProtocol::SendFrame() {
  const std::uint8_t length = frameBuf[0];
  std::uint32_t sum = (length >> 4) + (length & 0x0F);
  SendByte(length >> 4);
  SendByte(length & 0x0F);
  // The index is wider than the length, since an 8-bit one could never pass 255 and the loop would
  // not end for a full frame.
  for (std::uint16_t i = 1; i <= length; ++i) {
    SendByte(frameBuf[i]);
    sum += frameBuf[i];
  }
  SendByte((sum >> 4) & 0x0F);
  SendByte(sum & 0x0F);
  return WaitForByte(kFrameAckTicks, kAcknowledge);
}

// True means either a frame in frameBuf or, with moreFrames 0, the end of the block. On failure
// moreFrames stays 1 and frameBuf may be partly overwritten, so the caller must stop by itself.
bool BlockProtocol::ReceiveFrame() {
  moreFrames = 1;
  std::uint8_t byte = 0;
  if (!ReceiveWithTimeout(kByteGapTicks, byte)) return false;
  // The end mark is above 15, so it cannot be mistaken for the length's high nibble.
  if (byte == kEndOfBlock) {
    moreFrames = 0;
    return true;
  }
  if (!IsNibble(byte)) return false;
  const std::uint8_t high = byte;
  if (!ReceiveWithTimeout(kByteGapTicks, byte) || !IsNibble(byte)) return false;
  const std::uint8_t length = static_cast<std::uint8_t>(high * 16 + byte);
  frameBuf[0] = length;
  std::uint32_t sum = high + byte;
  for (std::uint16_t i = 1; i <= length; ++i) {
    if (!ReceiveWithTimeout(kByteGapTicks, byte)) return false;
    frameBuf[i] = byte;
    sum += byte;
  }
  if (!ReceiveWithTimeout(kByteGapTicks, byte) || byte != ((sum >> 4) & 0x0F)) return false;
  if (!ReceiveWithTimeout(kByteGapTicks, byte) || byte != (sum & 0x0F)) return false;
  SendByte(kAcknowledge);
  return true;
}

// Fills only the data part; the caller sets the length in frameBuf[0]. In nibble mode 0x5A becomes
// 5 and 10, which leaves room for 127 source bytes.
void BlockProtocol::PackFrame(std::span<const std::uint8_t> source, std::uint16_t count) {
  const std::size_t room = nibbleMode == 1 ? (frameBuf.size() - 1) / 2 : frameBuf.size() - 1;
  const std::size_t k = std::min({std::size_t{count}, source.size(), room});
  for (std::size_t i = 0; i < k; ++i) {
    if (nibbleMode == 1) {
      frameBuf[2 * i + 1] = source[i] >> 4;
      frameBuf[2 * i + 2] = source[i] & 0x0F;
    } else {
      frameBuf[i + 1] = source[i];
    }
  }
}

void BlockProtocol::UnpackFrame(std::span<std::uint8_t> destination, std::uint16_t count) {
  const std::size_t room = nibbleMode == 1 ? (frameBuf.size() - 1) / 2 : frameBuf.size() - 1;
  const std::size_t k = std::min({std::size_t{count}, destination.size(), room});
  for (std::size_t i = 0; i < k; ++i) {
    if (nibbleMode == 1) {
      // The cast keeps eight bits, so only the low nibble of the first byte counts: 5 and 10 give
      // 0x5A.
      destination[i] =
          static_cast<std::uint8_t>(16 * frameBuf[2 * i + 1] + (frameBuf[2 * i + 2] & 0x0F));
    } else {
      destination[i] = frameBuf[i + 1];
    }
  }
}

std::uint8_t BlockProtocol::ReadBlock() {
  frameCount = 0;
  byteCount = 0;
  // A copy of the view that moves forward while dataPtr stays at the start of the destination.
  // After an error, the frames stored before it remain there and in byteCount.
  std::span<std::uint8_t> rest = dataPtr;
  frameBuf.fill(0);
  moreFrames = 1;
  std::uint8_t result = kTransferDone;
  if (!StartRead()) return kTransferNoHandshake;
  do {
    if (!ReceiveFrame()) {
      moreFrames = 0;
      result = kTransferReceiveError;
    } else if (moreFrames != 0) {
      const std::uint16_t k = nibbleMode == 1 ? frameBuf[0] / 2 : frameBuf[0];
      if (k > rest.size() || byteCount + k > UINT16_MAX) {
        // More than the destination holds: nothing of this frame is stored.
        moreFrames = 0;
        result = kTransferReceiveError;
      } else {
        UnpackFrame(rest, k);
        rest = rest.subspan(k);
        byteCount = static_cast<std::uint16_t>(byteCount + k);
        ++frameCount;
      }
    }
  } while (moreFrames != 0);
  return result;
}

std::uint16_t BlockProtocol::NextFrameSize(std::span<const std::uint8_t> remaining) const {
  std::size_t k = 0;
  if (blockId == 0) {
    // One short-number record per frame; its digit count is in bytes 2 and 3.
    if (remaining.size() < kRecordHeaderBytes) return 0;
    // An odd digit count is rounded up to fill a byte: 0 and 11 in these bytes give 12 digits, so
    // a record of 6 + 12 = 18 bytes.
    std::size_t digits = 16 * remaining[2] + (remaining[3] & 0x0F);
    if (digits % 2 != 0) ++digits;
    k = digits / 2 + kRecordFixedBytes;
  } else {
    k = std::min<std::size_t>(byteCount, maxFrame);
  }
  const std::size_t room = nibbleMode == 1 ? (frameBuf.size() - 1) / 2 : frameBuf.size() - 1;
  // A size of 0 (maxFrame 0) could never finish the block: it fails like the others.
  if (k > maxFrame || k > remaining.size() || k > room) return 0;
  return static_cast<std::uint16_t>(k);
}

std::uint8_t BlockProtocol::WriteBlock() {
  frameCount = 0;
  frameBuf.fill(0);
  std::uint8_t result = kTransferDone;
  // Halves the member itself, even if the handshake then fails, so maxFrame must be set again
  // before each nibble-mode write.
  if (nibbleMode == 1) maxFrame /= 2;
  if (!StartWrite()) return kTransferNoHandshake;
  // A count beyond the caller's data is refused before any frame goes out,
  // so the telephone never receives part of a block.
  if (byteCount > dataPtr.size()) return kTransferWriteDataError;
  std::span<const std::uint8_t> rest = dataPtr.first(byteCount);
  while (byteCount > 0) {
    const std::uint16_t k = NextFrameSize(rest);
    if (k == 0) return kTransferWriteDataError;
    // The length counts bytes on the line, so 18 data bytes go out as 36 in nibble mode;
    // NextFrameSize keeps k low enough for the doubled value to fit.
    frameBuf[0] = static_cast<std::uint8_t>(nibbleMode == 1 ? 2 * k : k);
    PackFrame(rest, k);
    if (SendFrame()) {
      // At the default factor, a frame of 18 data bytes is followed by 18 * 12 = 216 ms.
      if (k < kShortFrame) TheClock().DelayMs(std::uint32_t{delayFactor} * (kShortFrame - k));
      rest = rest.subspan(k);
      ++frameCount;
      byteCount = static_cast<std::uint16_t>(byteCount - k);
      // Sent only once the last frame has been acknowledged.
      if (byteCount == 0) SendByte(kEndOfBlock);
    } else {
      result = kTransferTransmitError;
      // Ends the loop without an end mark; frameCount still tells how many frames were
      // acknowledged.
      byteCount = 0;
    }
  }
  return result;
}

}  // namespace type7402
