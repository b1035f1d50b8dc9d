#pragma once

#include <cstdint>

namespace type7402 {

// What the link recognised on the line, for a listener that traces the
// exchange or shows its progress.
enum class LinkEventKind : std::uint8_t {
  kTestModeRequest,       // 0xDF three times sent
  kTestModeEntry,         // ok: "TEST INPUT" came; not ok: the wait gave up
  kTypeQuery,             // 0xAB three times sent
  kTypeAnswer,            // value: type code; ok: an answer decided in time
  kHandshake,             // value: block id; direction: the way the block goes
  kHandshakeAcknowledge,  // ok: acknowledged (the block id follows)
  kFrame,                 // length; ok: intact, checksum good; acknowledged
  kEndByte,               // the end byte of a block, sent or received
  kEndOfExchange,         // the end-of-exchange bytes sent
  kEsnByte,               // value: a byte of the ESN dialogue, sent or answered
  kDisplayByte,           // value: a byte interpreted as the telephone's display
  kReceiveFault,          // fault: why what was awaited did not arrive as it should
};

// What went wrong with what the telephone sent, for a listener that
// explains a failure.
enum class ReceiveFault : std::uint8_t {
  kNone,
  kNoFrame,         // neither a frame's length nor the end byte came
  kCutFrame,        // count of length line bytes of a frame came, then nothing
  kBadChecksum,     // a frame came whole, its checksum wrong
  kUnexpectedByte,  // value: a byte where a length or checksum nibble belongs
  kBlockFull,       // the block holds more than its count bytes of room
  kNoEsnAnswer,     // an answer of the ESN dialogue did not come
  kPausesOverrun,   // display pauses past the count seconds one wait may take
};

enum class LinkDirection : std::uint8_t { kToPhone, kFromPhone };

struct LinkEvent {
  LinkEventKind kind = LinkEventKind::kDisplayByte;
  LinkDirection direction = LinkDirection::kToPhone;
  std::uint8_t value = 0;
  std::uint8_t length = 0;  // frame length, in frame bytes
  bool ok = true;
  bool acknowledged = false;  // frames only
  ReceiveFault fault = ReceiveFault::kNone;
  std::uint16_t count = 0;  // kCutFrame: line bytes that came; kBlockFull: the room;
                            // kPausesOverrun: the seconds
};

// Told every byte the link hands to the driver or takes from it, and every
// event it recognises, as they happen. It is called in the middle of the
// link's waits, so it must not block; it costs nothing while none is set.
class LinkListener {
 public:
  virtual void ByteSent(std::uint8_t byte) = 0;
  virtual void ByteReceived(std::uint8_t byte) = 0;
  virtual void Event(const LinkEvent& event) = 0;

 protected:
  ~LinkListener() = default;
};

}  // namespace type7402
