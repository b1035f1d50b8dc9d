/*
 * Plays the telephone's side of the serial dialogue as a state machine driven by the bytes the
 * program sends. The driver's send hook passes each byte to OnByte, which routes it by state: idle
 * bytes are matched against the command sequences, the others belong to a block being read or
 * written. A handshake leads from idle into a transfer, and the end byte leads back. Answers go
 * out through Send, which schedules them on the driver in virtual time and logs them.
 */
#include "support/scripted_phone.h"

#include <algorithm>

#include "support/memory_serial_driver.h"
#include "support/virtual_clock.h"

namespace type7402 {

namespace {

constexpr std::uint8_t kAck = 0xBB;
constexpr std::uint8_t kEnd = 0xBD;
constexpr std::size_t kHistory = 8;

}  // namespace

std::vector<std::uint8_t> ScriptedPhone::WrittenBlock::Data(bool nibble) const {
  std::vector<std::uint8_t> data;
  for (const auto& frame : frames) {
    if (!nibble) {
      data.insert(data.end(), frame.begin(), frame.end());
      continue;
    }
    // Pairs are formed within one frame, so 0x01 0x02 gives 0x12, and an odd last nibble is
    // dropped.
    for (std::size_t i = 0; i + 1 < frame.size(); i += 2) {
      data.push_back(static_cast<std::uint8_t>(frame[i] * 16 + (frame[i + 1] & 0x0F)));
    }
  }
  return data;
}

ScriptedPhone::ScriptedPhone(VirtualClock& givenClock, MemorySerialDriver& givenDriver)
    : clock(givenClock), driver(givenDriver) {
  // The hook keeps this object's address, so the phone must stay in place for as long as the
  // driver can call it.
  driver.onSend = [this](std::uint8_t byte) { OnByte(byte); };
}

std::vector<std::vector<std::uint8_t>> ScriptedPhone::Frames(std::span<const std::uint8_t> data,
                                                             std::size_t perFrame, bool nibble) {
  std::vector<std::vector<std::uint8_t>> frames;
  // perFrame must be above zero or the loop never advances. It counts bytes before splitting: 77
  // bytes in nibble mode make a frame of 154.
  for (std::size_t start = 0; start < data.size(); start += perFrame) {
    const auto piece = data.subspan(start, std::min(perFrame, data.size() - start));
    std::vector<std::uint8_t> frame;
    for (std::uint8_t byte : piece) {
      if (nibble) {
        frame.push_back(byte >> 4);
        frame.push_back(byte & 0x0F);
      } else {
        frame.push_back(byte);
      }
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

// The checksum adds the two length nibbles and the data, and keeps the low eight bits. Data 0x0F
// 0x0F gives 2 + 30 = 0x20, so the line carries 0 2 15 15 2 0. The length must fit in one byte.
std::vector<std::uint8_t> ScriptedPhone::LineFrame(std::span<const std::uint8_t> frameData) {
  const auto length = static_cast<std::uint8_t>(frameData.size());
  std::uint32_t sum = (length >> 4) + (length & 0x0F);
  std::vector<std::uint8_t> line{static_cast<std::uint8_t>(length >> 4),
                                 static_cast<std::uint8_t>(length & 0x0F)};
  for (std::uint8_t byte : frameData) {
    line.push_back(byte);
    sum += byte;
  }
  line.push_back((sum >> 4) & 0x0F);
  line.push_back(sum & 0x0F);
  return line;
}

std::vector<std::uint8_t> ScriptedPhone::TestInputDisplay() {
  // Clear line 2, then escapes 105..96 write T E S T _ I N P U T at 23..32.
  std::vector<std::uint8_t> bytes{49};
  // Blank is 16 and A is 17, so T, the 20th letter, is 36.
  const std::array<std::uint8_t, 10> codes{36, 21, 35, 36, 16, 25, 30, 32, 37, 36};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    bytes.push_back(static_cast<std::uint8_t>(105 - i));
    bytes.push_back(codes[i]);
  }
  return bytes;
}

void ScriptedPhone::Send(std::vector<std::uint8_t> bytes) {
  // An answer never overtakes an earlier one. With the default times, three bytes sent at 0 arrive
  // at 20000, 36667 and 53334 and hold the line until 70001; a Send at 40000 then starts at 70001,
  // not 60000.
  std::uint64_t atUs = std::max(clock.NowUs() + answerDelayUs, nextFreeUs);
  for (std::uint8_t byte : bytes) {
    driver.DeliverAt(atUs, {byte});
    sent.push_back({atUs, byte});
    atUs += byteTimeUs;
  }
  nextFreeUs = atUs;
}

bool ScriptedPhone::HistoryEndsWith(std::initializer_list<std::uint8_t> tail) const {
  // The size check comes first, as the subtraction would otherwise reach before the start of
  // history.
  return history.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), history.end() - static_cast<long>(tail.size()));
}

void ScriptedPhone::OnByte(std::uint8_t byte) {
  switch (state) {
    case State::kIdle:
      OnIdleByte(byte);
      break;
    case State::kReadBlockId:
      // A block number without an entry gets an empty one here, so the phone answers it with the
      // end byte alone.
      pendingFrames = readFrames[byte];
      nextFrame = 0;
      // Set before the call, because SendNextReadFrame may itself return the state to idle.
      state = State::kReading;
      SendNextReadFrame();
      break;
    case State::kReading:
      if (byte == kAck) {
        SendNextReadFrame();
      } else {
        // The byte is handled again as an idle one, so a new handshake that starts with it is
        // recognised whole.
        state = State::kIdle;
        OnIdleByte(byte);
      }
      break;
    case State::kWriteBlockId:
      writtenBlocks.push_back({byte, {}, false, 0});
      incoming.clear();
      state = State::kWriting;
      break;
    case State::kWriting:
      OnWrittenByte(byte);
      break;
  }
}

void ScriptedPhone::OnIdleByte(std::uint8_t byte) {
  history.push_back(byte);
  // Eight bytes are enough, as the longest sequence matched below has five.
  if (history.size() > kHistory) history.erase(history.begin());
  if (onOtherByte) onOtherByte(byte);
  // Must follow the push above, since it looks for 0xCB 0xC7 at the end of history.
  AnswerEsn(byte);
  if (HistoryEndsWith({0xDF, 0xDF, 0xDF})) {
    // Without clearing, a fourth 0xDF would match again and bring a second answer.
    history.clear();
    if (answersTestMode) Send(TestInputDisplay());
  } else if (HistoryEndsWith({0xAB, 0xAB, 0xAB})) {
    history.clear();
    Send(typeAnswer);
  } else if (HistoryEndsWith({0xCB, 0xC9, 0xC1, 0xCC})) {
    history.clear();
    if (acknowledgesHandshake) {
      SendAfterStray({kAck});
      state = State::kReadBlockId;
    }
  } else if (HistoryEndsWith({0xCB, 0xC9, 0xC2, 0xCC})) {
    history.clear();
    if (acknowledgesHandshake) {
      SendAfterStray({kAck});
      state = State::kWriteBlockId;
    }
  } else if (HistoryEndsWith({0xCB, 0xC9, 0xC9, 0xCC, 0xCC})) {
    history.clear();
    ++endedExchanges;
  }
}

void ScriptedPhone::SendAfterStray(std::vector<std::uint8_t> bytes) {
  bytes.insert(bytes.begin(), strayBytes.begin(), strayBytes.end());
  Send(std::move(bytes));
}

void ScriptedPhone::AnswerEsn(std::uint8_t byte) {
  if (esnDigits.empty()) return;
  // Only 0xC7 straight after 0xCB rewinds the digits; a repeated 0xC7 is answered but keeps the
  // position.
  if (HistoryEndsWith({0xCB, 0xC7})) nextEsnDigit = 0;
  if (byte == 0xC7 && answersEsnSelect) Send({0x07});
  if ((byte == 0xA0 || byte == 0xE5) && nextEsnDigit < esnDigits.size()) {
    Send({esnDigits[nextEsnDigit++]});
  }
}

void ScriptedPhone::SendNextReadFrame() {
  // Reached once the last frame has been acknowledged, or at once for a block without frames.
  if (nextFrame == pendingFrames.size()) {
    SendAfterStray({kEnd});
    state = State::kIdle;
    return;
  }
  const bool first = nextFrame == 0;
  std::vector<std::uint8_t> line = LineFrame(pendingFrames[nextFrame++]);
  // The modulo keeps the spoiled value a nibble: 5 becomes 6 and 15 becomes 0.
  if (first && spoilsFirstChecksum) line.back() = static_cast<std::uint8_t>((line.back() + 1) % 16);
  if (first && cutsFirstFrame) {
    // A line of 158 bytes is cut to 79.
    line.resize(line.size() / 2);
    state = State::kIdle;
  }
  SendAfterStray(std::move(line));
}

void ScriptedPhone::OnWrittenByte(std::uint8_t byte) {
  WrittenBlock& block = writtenBlocks.back();
  // The end byte counts only between frames; inside one the same value is collected like any other
  // byte.
  if (incoming.empty() && byte == kEnd) {
    block.ended = true;
    state = State::kIdle;
    return;
  }
  incoming.push_back(byte);
  if (incoming.size() < 2) return;
  const std::size_t length = incoming[0] * 16u + incoming[1];
  // Both length bytes are dropped, and the next byte is taken as the start of a new frame.
  if (incoming[0] > 15 || incoming[1] > 15) {
    ++block.badFrames;
    incoming.clear();
    return;
  }
  // Two length and two checksum bytes surround the data: lengths 9 and 10 mean 154 data bytes, 158
  // in all.
  if (incoming.size() < length + 4) return;
  const std::vector<std::uint8_t> frameData(incoming.begin() + 2,
                                            incoming.begin() + 2 + static_cast<long>(length));
  // Rebuilding the frame from its data and comparing it whole checks both checksum nibbles at
  // once.
  const bool intact = LineFrame(frameData) == incoming;
  incoming.clear();
  if (!intact) {
    ++block.badFrames;
    return;
  }
  block.frames.push_back(frameData);
  if (acknowledgesFrames) SendAfterStray({kAck});
}

}  // namespace type7402
