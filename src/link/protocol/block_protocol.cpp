#include "link/protocol/block_protocol.h"

#include <algorithm>
#include <string_view>

#include "platform/time/exchange_clock.h"

namespace type7402 {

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
static_assert(kEndExchangeWaitTicks == 2 * kSettleTicks + kEndExchangeTicks);

// The ESN dialogue, in decimal as the telephone knows it.
constexpr std::uint8_t kEsnOpen = 203;
constexpr std::uint8_t kEsnSelect = 199;
constexpr std::uint8_t kEsnReady = 7;
constexpr std::uint8_t kEsnLeave = 204;
constexpr std::uint8_t kEsnAddressHigh = 47;
constexpr std::uint8_t kEsnAddressLow = 160;
constexpr std::uint8_t kEsnNextDigit = 229;
constexpr std::uint8_t kEsnClose = 0;
constexpr std::uint16_t kEsnWaitTicks = 9;
constexpr int kEsnMoreDigits = 10;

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

constexpr std::size_t kFrameRoom = 255;  // frame bytes after the length

// In nibble mode a frame byte carries half a data byte.
std::uint16_t MaxFrameData(const WriteRequest& request) {
  return request.nibbleMode ? request.maxFrame / 2 : request.maxFrame;
}

std::uint8_t FrameLength(bool nibbleMode, std::uint16_t dataBytes) {
  return static_cast<std::uint8_t>(nibbleMode ? 2 * dataBytes : dataBytes);
}

// Data bytes the next frame of a write carries, or 0 when it cannot be
// built (the write ends with kWriteDataError).
std::uint16_t NextFrameSize(const WriteRequest& request, std::uint16_t maxData,
                            std::span<const std::uint8_t> remaining) {
  std::size_t k = 0;
  if (request.blockId == 0) {
    // One short-number record per frame; its digit count is in bytes 2 and 3.
    if (remaining.size() < kRecordHeaderBytes) return 0;
    std::size_t digits = 16 * remaining[2] + (remaining[3] & 0x0F);
    if (digits % 2 != 0) ++digits;
    k = digits / 2 + kRecordFixedBytes;
  } else {
    k = std::min<std::size_t>(remaining.size(), maxData);
  }
  const std::size_t room = request.nibbleMode ? kFrameRoom / 2 : kFrameRoom;
  // A size of 0 (maxFrame 0) could never finish the block: it fails like the others.
  if (k > maxData || k > remaining.size() || k > room) return 0;
  return static_cast<std::uint16_t>(k);
}

LinkEvent FaultEvent(ReceiveFault fault) {
  return LinkEvent{
      .kind = LinkEventKind::kReceiveFault, .direction = LinkDirection::kFromPhone, .fault = fault};
}

// n times: note the tick counter and, until it changes, hand every received
// byte to `take`, which ends the watch early by returning true. Idles
// whenever nothing has arrived. True when `take` ended it.
template <typename Take>
bool WatchBytes(SerialPortService& link, Clock& clock, std::uint16_t ticks, Take take) {
  const Clock::TickWait counting(clock);
  for (std::uint16_t i = 0; i < ticks; ++i) {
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

BlockProtocol::BlockProtocol(SerialPortService& givenPort, DisplayEmulator& givenDisplay,
                             const Services& givenServices)
    : port(givenPort), display(givenDisplay), services(givenServices) {}

void BlockProtocol::WaitTicks(std::uint16_t ticks) {
  display.NewWait();
  WaitTicksWithinBudget(ticks);
}

void BlockProtocol::WaitTicksWithinBudget(std::uint16_t ticks) {
  Clock& clock = TheClock();
  const Clock::TickWait counting(clock);
  for (std::uint16_t i = 0; i < ticks; ++i) {
    const std::uint16_t noted = clock.Ticks();
    do {
      if (!PollDisplay()) clock.IdleWait();
    } while (clock.Ticks() == noted);
  }
}

bool BlockProtocol::WaitForByte(std::uint16_t ticks, std::uint8_t wanted) {
  return WatchBytes(port, TheClock(), ticks,
                    [wanted](std::uint8_t byte) { return byte == wanted; });
}

bool BlockProtocol::ReceiveWithTimeout(std::uint16_t ticks, std::uint8_t& byte) {
  return WatchBytes(port, TheClock(), ticks, [&byte](std::uint8_t received) {
    byte = received;
    return true;
  });
}

bool BlockProtocol::EnterTestMode() {
  // The drain, the wait for TEST INPUT and the settling are one wait.
  display.NewExchange();
  DrainDisplay();
  // A stop that came while the display was drained leaves the telephone
  // alone: nothing has been said to it yet.
  if (display.PausesOverrun() || StopRequested()) {
    Report(LinkEvent{.kind = LinkEventKind::kTestModeEntry, .ok = false});
    return false;
  }
  for (int i = 0; i < 3; ++i) SendByte(kTestModeCommand);
  Report(LinkEvent{.kind = LinkEventKind::kTestModeRequest});
  for (std::uint16_t wait = 1;; ++wait) {
    WaitTicksWithinBudget(1);
    // A stop ends the wait as its time-out would: nothing more is sent.
    if (wait == kTestModeTicks || display.PausesOverrun() || StopRequested()) {
      Report(LinkEvent{.kind = LinkEventKind::kTestModeEntry, .ok = false});
      return false;
    }
    const std::string text = display.Line2Text();
    if (text.find(kTestInput) == kTestInputPosition) break;
  }
  Report(LinkEvent{.kind = LinkEventKind::kTestModeEntry, .direction = LinkDirection::kFromPhone});
  WaitTicksWithinBudget(kSettleTicks);
  return !display.PausesOverrun();
}

std::uint8_t BlockProtocol::GetPhoneType() {
  for (int i = 0; i < 3; ++i) SendByte(kTypeQueryCommand);
  Report(LinkEvent{.kind = LinkEventKind::kTypeQuery});
  return QueryPhoneType(kTypeQueryTicks) ? phoneType : kPhoneTypeUnknown;
}

bool BlockProtocol::QueryPhoneType(std::uint16_t ticks) {
  phoneType = kPhoneTypeUnknown;
  std::array<std::uint8_t, kTypeAnswerCount> votes{};
  const bool decided = WatchBytes(port, TheClock(), ticks, [&](std::uint8_t byte) {
    if (byte >= kTypeAnswerCount || ++votes[byte] < kTypeVotes) return false;
    phoneType = kPhoneTypeByAnswer[byte];
    return true;
  });
  Report(LinkEvent{.kind = LinkEventKind::kTypeAnswer,
                   .direction = LinkDirection::kFromPhone,
                   .value = phoneType,
                   .ok = decided});
  if (!decided) WaitTicks(kSettleTicks);
  return decided;
}

bool BlockProtocol::EndExchange() {
  // One wait from the drain to the last tick: the telephone is told the
  // end whatever its display sends.
  display.NewWait();
  DrainDisplay();
  WaitTicksWithinBudget(kSettleTicks);
  SendByte(kEndOfBlock);
  WaitTicksWithinBudget(kSettleTicks);
  for (std::uint8_t byte :
       {kHandshakeStart, kHandshakeSecond, kDirectionEnd, kHandshakeEnd, kHandshakeEnd}) {
    SendByte(byte);
  }
  Report(LinkEvent{.kind = LinkEventKind::kEndOfExchange});
  WaitTicksWithinBudget(kEndExchangeTicks);
  return !display.PausesOverrun();
}

void BlockProtocol::SendEsnByte(std::uint8_t byte) {
  SendByte(byte);
  Report(LinkEvent{.kind = LinkEventKind::kEsnByte, .value = byte});
}

bool BlockProtocol::AwaitEsnReady() {
  if (!WaitForByte(kEsnWaitTicks, kEsnReady)) {
    Report(FaultEvent(ReceiveFault::kNoEsnAnswer));
    return false;
  }
  Report(LinkEvent{
      .kind = LinkEventKind::kEsnByte, .direction = LinkDirection::kFromPhone, .value = kEsnReady});
  return true;
}

bool BlockProtocol::ReceiveEsnDigit(std::string& esn) {
  std::uint8_t digit = 0;
  if (!ReceiveWithTimeout(kEsnWaitTicks, digit)) {
    Report(FaultEvent(ReceiveFault::kNoEsnAnswer));
    return false;
  }
  Report(LinkEvent{
      .kind = LinkEventKind::kEsnByte, .direction = LinkDirection::kFromPhone, .value = digit});
  esn.push_back(static_cast<char>(digit + '0'));
  return true;
}

bool BlockProtocol::EsnDialogue(std::string& esn) {
  bool answered = true;
  SendEsnByte(kEsnOpen);
  SendEsnByte(kEsnSelect);
  answered = AwaitEsnReady() && answered;
  SendEsnByte(kEsnSelect);
  answered = AwaitEsnReady() && answered;
  SendEsnByte(kEsnLeave);
  display.NewWait();
  DrainDisplay();
  answered = !display.PausesOverrun() && answered;
  SendEsnByte(kEsnAddressHigh);
  SendEsnByte(kEsnAddressLow);
  answered = ReceiveEsnDigit(esn) && answered;
  for (int i = 0; i < kEsnMoreDigits && answered; ++i) {
    SendEsnByte(kEsnNextDigit);
    answered = ReceiveEsnDigit(esn);
  }
  SendEsnByte(kEsnClose);
  SendEsnByte(kEsnClose);
  return answered;
}

bool BlockProtocol::StartTransfer(std::uint8_t direction, std::uint8_t blockId) {
  for (std::uint8_t byte : {kHandshakeStart, kHandshakeSecond, direction, kHandshakeEnd}) {
    SendByte(byte);
  }
  Report(LinkEvent{.kind = LinkEventKind::kHandshake,
                   .direction = direction == kDirectionRead ? LinkDirection::kFromPhone
                                                            : LinkDirection::kToPhone,
                   .value = blockId});
  const bool acknowledged = WaitForByte(kHandshakeTicks, kAcknowledge);
  Report(LinkEvent{.kind = LinkEventKind::kHandshakeAcknowledge,
                   .direction = LinkDirection::kFromPhone,
                   .ok = acknowledged});
  if (!acknowledged) return false;
  SendByte(blockId);
  return true;
}

bool BlockProtocol::StartRead(std::uint8_t blockId) {
  return StartTransfer(kDirectionRead, blockId);
}

bool BlockProtocol::StartWrite(std::uint8_t blockId) {
  return StartTransfer(kDirectionWrite, blockId);
}

bool BlockProtocol::SendFrame() {
  const std::uint8_t length = frameBuf[0];
  std::uint32_t sum = (length >> 4) + (length & 0x0F);
  SendByte(length >> 4);
  SendByte(length & 0x0F);
  for (std::uint16_t i = 1; i <= length; ++i) {
    SendByte(frameBuf[i]);
    sum += frameBuf[i];
  }
  SendByte((sum >> 4) & 0x0F);
  SendByte(sum & 0x0F);
  const bool acknowledged = WaitForByte(kFrameAckTicks, kAcknowledge);
  Report(LinkEvent{.kind = LinkEventKind::kFrame, .length = length, .acknowledged = acknowledged});
  return acknowledged;
}

bool BlockProtocol::ReceiveFrame(bool& ended) {
  ended = false;
  std::uint8_t byte = 0;
  if (!ReceiveWithTimeout(kByteGapTicks, byte)) {
    Report(FaultEvent(ReceiveFault::kNoFrame));
    return false;
  }
  if (byte == kEndOfBlock) {
    ended = true;
    Report(LinkEvent{.kind = LinkEventKind::kEndByte, .direction = LinkDirection::kFromPhone});
    return true;
  }
  LinkEvent fault = FaultEvent(ReceiveFault::kNone);
  const bool intact = ReceiveFrameRest(byte, fault);
  if (intact) SendByte(kAcknowledge);
  Report(LinkEvent{.kind = LinkEventKind::kFrame,
                   .direction = LinkDirection::kFromPhone,
                   .length = frameBuf[0],
                   .ok = intact,
                   .acknowledged = intact});
  if (!intact) Report(fault);
  return intact;
}

bool BlockProtocol::ReceiveFrameRest(std::uint8_t high, LinkEvent& fault) {
  frameBuf[0] = 0;
  const auto unexpected = [&fault](std::uint8_t byte) {
    fault.fault = ReceiveFault::kUnexpectedByte;
    fault.value = byte;
    return false;
  };
  if (!IsNibble(high)) return unexpected(high);
  std::uint8_t byte = 0;
  if (!ReceiveWithTimeout(kByteGapTicks, byte)) {
    fault.fault = ReceiveFault::kNoFrame;
    return false;
  }
  if (!IsNibble(byte)) return unexpected(byte);
  const std::uint8_t length = static_cast<std::uint8_t>(high * 16 + byte);
  frameBuf[0] = length;
  fault.length = length;
  // Line bytes so far: the two length nibbles, then each one that follows.
  fault.count = 2;
  const auto cut = [&fault] {
    fault.fault = ReceiveFault::kCutFrame;
    return false;
  };
  std::uint32_t sum = high + byte;
  for (std::uint16_t i = 1; i <= length; ++i) {
    if (!ReceiveWithTimeout(kByteGapTicks, byte)) return cut();
    ++fault.count;
    frameBuf[i] = byte;
    sum += byte;
  }
  for (const std::uint32_t expected : {(sum >> 4) & 0x0F, sum & 0x0F}) {
    if (!ReceiveWithTimeout(kByteGapTicks, byte)) return cut();
    ++fault.count;
    if (!IsNibble(byte)) return unexpected(byte);
    if (byte != expected) {
      fault.fault = ReceiveFault::kBadChecksum;
      return false;
    }
  }
  return true;
}

void BlockProtocol::PackFrame(std::span<const std::uint8_t> source, std::uint16_t count,
                              bool nibbleMode) {
  const std::size_t room = nibbleMode ? (frameBuf.size() - 1) / 2 : frameBuf.size() - 1;
  const std::size_t k = std::min({std::size_t{count}, source.size(), room});
  for (std::size_t i = 0; i < k; ++i) {
    if (nibbleMode) {
      frameBuf[2 * i + 1] = source[i] >> 4;
      frameBuf[2 * i + 2] = source[i] & 0x0F;
    } else {
      frameBuf[i + 1] = source[i];
    }
  }
}

void BlockProtocol::UnpackFrame(std::span<std::uint8_t> destination, std::uint16_t count,
                                bool nibbleMode) {
  const std::size_t room = nibbleMode ? (frameBuf.size() - 1) / 2 : frameBuf.size() - 1;
  const std::size_t k = std::min({std::size_t{count}, destination.size(), room});
  for (std::size_t i = 0; i < k; ++i) {
    if (nibbleMode) {
      destination[i] =
          static_cast<std::uint8_t>(16 * frameBuf[2 * i + 1] + (frameBuf[2 * i + 2] & 0x0F));
    } else {
      destination[i] = frameBuf[i + 1];
    }
  }
}

TransferResult BlockProtocol::ReadBlock(const ReadRequest& request) {
  TransferResult result;
  std::span<std::uint8_t> rest = request.destination;
  frameBuf.fill(0);
  if (StopRequested()) {
    result.code = TransferCode::kReceiveError;
    return result;
  }
  if (!StartRead(request.blockId)) {
    result.code = TransferCode::kNoHandshake;
    return result;
  }
  for (;;) {
    if (StopRequested()) {
      result.code = TransferCode::kReceiveError;
      break;
    }
    bool ended = false;
    if (!ReceiveFrame(ended)) {
      result.code = TransferCode::kReceiveError;
      break;
    }
    if (ended) break;
    const std::uint16_t k = request.nibbleMode ? frameBuf[0] / 2 : frameBuf[0];
    if (k > rest.size() || result.bytes + k > UINT16_MAX) {
      // More than the destination holds: nothing of this frame is stored.
      LinkEvent full = FaultEvent(ReceiveFault::kBlockFull);
      full.count =
          static_cast<std::uint16_t>(std::min<std::size_t>(request.destination.size(), UINT16_MAX));
      Report(full);
      result.code = TransferCode::kReceiveError;
      break;
    }
    UnpackFrame(rest, k, request.nibbleMode);
    rest = rest.subspan(k);
    result.bytes = static_cast<std::uint16_t>(result.bytes + k);
    ++result.frames;
    if (request.afterFrame) request.afterFrame(frameBuf[0]);
  }
  return result;
}

WritePlan PlanWrite(const WriteRequest& request, std::uint8_t delayFactor) {
  WritePlan plan;
  const std::uint16_t maxData = MaxFrameData(request);
  std::span<const std::uint8_t> rest = request.source;
  while (!rest.empty() && rest.size() <= UINT16_MAX) {
    const std::uint16_t k = NextFrameSize(request, maxData, rest);
    if (k == 0) break;
    ++plan.frames;
    plan.lineBytes += kFrameOverhead + FrameLength(request.nibbleMode, k);
    if (k < kShortFrame) plan.pauseMs += std::uint32_t{delayFactor} * (kShortFrame - k);
    rest = rest.subspan(k);
  }
  return plan;
}

TransferResult BlockProtocol::WriteBlock(const WriteRequest& request) {
  TransferResult result;
  frameBuf.fill(0);
  const std::uint16_t maxData = MaxFrameData(request);
  if (StopRequested()) {
    result.code = TransferCode::kTransmitError;
    return result;
  }
  if (!StartWrite(request.blockId)) {
    result.code = TransferCode::kNoHandshake;
    return result;
  }
  // Frame and byte counts must hold the whole block; a longer one is refused
  // before any frame goes out, so the telephone never receives part of it.
  if (request.source.size() > UINT16_MAX) {
    result.code = TransferCode::kWriteDataError;
    return result;
  }
  std::span<const std::uint8_t> rest = request.source;
  // The pauses after short frames: 99 of them in a short-number write.
  ExchangeClock pauses(TheClock());
  while (!rest.empty()) {
    const std::uint16_t k = NextFrameSize(request, maxData, rest);
    if (k == 0) {
      result.code = TransferCode::kWriteDataError;
      break;
    }
    frameBuf[0] = FrameLength(request.nibbleMode, k);
    PackFrame(rest, k, request.nibbleMode);
    if (!SendFrame()) {
      result.code = TransferCode::kTransmitError;
      break;
    }
    if (k < kShortFrame) pauses.DelayMs(std::uint32_t{delayFactor} * (kShortFrame - k));
    rest = rest.subspan(k);
    ++result.frames;
    result.bytes = static_cast<std::uint16_t>(result.bytes + k);
    if (request.afterFrame) request.afterFrame(frameBuf[0]);
    if (StopRequested()) {
      result.code = TransferCode::kTransmitError;
      break;
    }
    if (rest.empty()) {
      SendByte(kEndOfBlock);
      Report(LinkEvent{.kind = LinkEventKind::kEndByte});
    }
  }
  return result;
}

}  // namespace type7402
