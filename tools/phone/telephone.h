#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display_script.h"
#include "phone_options.h"
#include "phone_state.h"
#include "serial_line.h"

namespace type7402::vphone {

// The telephone's side of the serial protocol: the display stream while idle,
// test mode, the type query, block reads and writes with frames, checksums
// and acknowledges, the end of an exchange and the ESN dialogue. Everything
// it receives is checked and every violation reported.
class Telephone {
 public:
  // What the program writes goes into the state, and into options.statePath
  // when one is given.
  Telephone(SerialLine& line, PhoneState& state, const PhoneOptions& options);

  // Serves the line until asked to end, or with exitOnHangup until the
  // program that had it open closes it.
  void Run();

 private:
  struct BlockRules {
    bool nibbleMode = false;
    std::size_t maxFrameLength = 0;  // frame bytes
    std::size_t size = 0;            // data bytes; 0: short-number records
  };
  static std::optional<BlockRules> RulesOf(std::uint8_t blockId);

  void ResetExchange();
  void HandleIdleByte(std::uint8_t byte);
  void HandleCommand(std::uint8_t byte);
  void EnterTestMode();
  void AnswerTypeQuery();
  void CheckOrder(std::string_view command);
  // The read or write handshake and the block that follows it.
  void Handshake(bool write);
  void EndOfExchange();
  void EsnDialogue();

  std::vector<std::vector<std::uint8_t>> FramesOf(std::uint8_t blockId) const;
  std::vector<std::vector<std::uint8_t>> ShortNumberFrames() const;
  void SendBlock(std::uint8_t blockId);
  // A frame sent and not acknowledged: a note when a fault meant it, else
  // the violation.
  void NotAcknowledged(const std::string& frameName, const std::optional<std::uint8_t>& answer,
                       bool spoiled);
  // The program closed the line: the exchange is over. True when the
  // telephone then ends.
  bool PeerGone();
  // Outside test mode: the next byte from the program, or the display's.
  void ServeDisplay();
  void ReceiveBlock(std::uint8_t blockId);
  // One frame into data (unpacked in nibble mode); false ends the block.
  bool ReceiveFrame(std::uint8_t blockId, const BlockRules& rules, int frame,
                    std::vector<std::uint8_t>& data, bool& endOfBlock);
  bool CheckFrame(std::uint8_t blockId, const BlockRules& rules, int frame,
                  std::span<const std::uint8_t> frameData);
  void StoreBlock(std::uint8_t blockId, const BlockRules& rules,
                  const std::vector<std::vector<std::uint8_t>>& frames);
  void SkipToEndByte();
  void SaveIfKept();

  std::optional<std::uint8_t> Next(int timeoutMs);
  bool Expect(std::uint8_t value, std::string_view what);
  void Missing(std::string_view what);
  void SendGarbage();

  SerialLine& line;
  PhoneState& state;
  const PhoneOptions& options;
  DisplayScript display;
  SteadyClock::time_point nextDisplayAt{};
  bool peerPresent = false;
  bool lineClosed = false;   // the program closed the line or the telephone is ending
  int testRequestCount = 0;  // 0xDF bytes in a row while idle
  bool inTestMode = false;
  bool typeQueried = false;
  bool endBytePending = false;  // an end byte 0xBD came; the end of exchange must follow
};

}  // namespace type7402::vphone
