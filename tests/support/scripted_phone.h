#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace type7402 {

class MemorySerialDriver;
class VirtualClock;

// A telephone on the in-memory line that answers the program the way the
// real one does, byte by byte on the virtual clock (one byte every
// `byteTimeUs`, the first `answerDelayUs` after the byte it answers):
//   0xDF x3              -> clears display line 2 and writes "TEST INPUT" at
//                           its right end (when `answersTestMode`)
//   0xAB x3              -> the bytes of `typeAnswer`
//   0xCB 0xC9 0xC1 0xCC  -> 0xBB (when `acknowledgesHandshake`), then after
//                           the block number the frames of `readFrames` for
//                           that block, each after the program's 0xBB, then
//                           0xBD
//   0xCB 0xC9 0xC2 0xCC  -> 0xBB, then takes frames up to 0xBD into
//                           `writtenBlocks`, answering each intact frame with
//                           0xBB (when `acknowledgesFrames`)
//   0xCB 0xC9 0xC9 0xCC 0xCC -> counts an ended exchange
//   0xC7 (after 0xCB)    -> 0x07 (when `esnDigits` is set and
//                           `answersEsnSelect`); 0xA0 and each 0xE5 -> the
//                           next of `esnDigits`, silence after the last
// A byte other than 0xBB while it sends a block abandons the block, as the
// program does after a bad frame; the byte is then taken as one outside a
// transfer. Every byte received outside a block transfer also goes to
// `onOtherByte`, for dialogues of their own; `Send` lets such a hook answer.
//
// Faults, to try the program's error paths: `spoilsFirstChecksum` and
// `cutsFirstFrame` spoil the first frame of every block it sends (the cut
// one stops half way and the block with it); `strayBytes` go out before
// every frame, end byte and acknowledge it sends.
class ScriptedPhone {
 public:
  struct WrittenBlock {
    std::uint8_t blockId = 0;
    std::vector<std::vector<std::uint8_t>> frames;  // frame data as on the line
    bool ended = false;                             // 0xBD seen
    std::uint32_t badFrames = 0;                    // length or checksum wrong

    // The data bytes, joined; in nibble mode two line bytes make one.
    std::vector<std::uint8_t> Data(bool nibble) const;
  };

  ScriptedPhone(VirtualClock& clock, MemorySerialDriver& driver);

  // The frames (line data) that carry `data` in pieces of `perFrame` data bytes.
  static std::vector<std::vector<std::uint8_t>> Frames(std::span<const std::uint8_t> data,
                                                       std::size_t perFrame, bool nibble);
  // One frame on the line: length nibbles, data, checksum nibbles.
  static std::vector<std::uint8_t> LineFrame(std::span<const std::uint8_t> frameData);
  // The display bytes that put "TEST INPUT" at the right end of line 2.
  static std::vector<std::uint8_t> TestInputDisplay();

  // Queues bytes to the program after the phone's answer delay.
  void Send(std::vector<std::uint8_t> bytes);

  bool answersTestMode = true;
  std::vector<std::uint8_t> typeAnswer{0x0B, 0x0B, 0x0B};
  bool acknowledgesHandshake = true;
  bool acknowledgesFrames = true;
  std::map<std::uint8_t, std::vector<std::vector<std::uint8_t>>> readFrames;
  std::vector<WrittenBlock> writtenBlocks;
  std::uint32_t endedExchanges = 0;
  std::function<void(std::uint8_t)> onOtherByte;
  bool spoilsFirstChecksum = false;
  bool cutsFirstFrame = false;
  std::vector<std::uint8_t> strayBytes;
  std::vector<std::uint8_t> esnDigits;
  bool answersEsnSelect = true;

  // Every byte the telephone put on the line, with the virtual time at which
  // it reaches the program's side.
  struct SentByte {
    std::uint64_t atUs = 0;
    std::uint8_t byte = 0;
  };
  std::vector<SentByte> sent;

  std::uint64_t byteTimeUs = 16667;
  std::uint64_t answerDelayUs = 20000;

 private:
  enum class State { kIdle, kReadBlockId, kReading, kWriteBlockId, kWriting };

  void OnByte(std::uint8_t byte);
  void OnIdleByte(std::uint8_t byte);
  void OnWrittenByte(std::uint8_t byte);
  void SendNextReadFrame();
  void AnswerEsn(std::uint8_t byte);
  // Sends `bytes`, after the stray bytes when there are any.
  void SendAfterStray(std::vector<std::uint8_t> bytes);
  bool HistoryEndsWith(std::initializer_list<std::uint8_t> tail) const;

  VirtualClock& clock;
  MemorySerialDriver& driver;
  State state = State::kIdle;
  std::uint64_t nextFreeUs = 0;  // when the phone's line is free again
  std::vector<std::uint8_t> history;
  // Read in progress.
  std::vector<std::vector<std::uint8_t>> pendingFrames;
  std::size_t nextFrame = 0;
  // ESN dialogue: the next of esnDigits to send.
  std::size_t nextEsnDigit = 0;
  // Write in progress: the frame's line bytes so far.
  std::vector<std::uint8_t> incoming;
};

}  // namespace type7402
