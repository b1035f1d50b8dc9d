/*
 * Turns the events of one exchange on the serial link into one sentence about what failed first.
 * The constructor joins the port's listeners and the destructor leaves them, so the port service
 * must outlive the tap. Handshakes set the current block and direction, acknowledged frames
 * advance a counter, and the failure events build their text from that state, so a message names
 * the right frame only if the events arrive in line order.
 */
#include "phone/operations/failure_tap.h"

#include <array>
#include <cstdio>

#include "link/port/serial_port_service.h"
#include "link/protocol/block_protocol.h"
#include "phone/memory/memory_image.h"
#include "phone/operations/operation_area.h"

namespace type7402 {
namespace {

std::string HexByte(std::uint8_t byte) {
  std::array<char, 5> text{};
  std::snprintf(text.data(), text.size(), "0x%02X", byte);
  return text.data();
}

}  // namespace

FailureTap::FailureTap(SerialPortService& givenLink) : link(givenLink) { link.AddListener(this); }

FailureTap::~FailureTap() { link.RemoveListener(this); }

std::string FailureTap::Area() const {
  switch (block) {
    case kAreaCustomerData:
      return std::string(AreaCaption(OperationArea::kCustomerData));
    case kAreaCountryData:
      return std::string(AreaCaption(OperationArea::kCountryData));
    case kAreaAlternativeTexts:
      return std::string(AreaCaption(OperationArea::kAlternativeTexts));
    case kAreaShortNumbers:
      return std::string(AreaCaption(OperationArea::kShortNumbers));
    default:
      return "block " + std::to_string(block);
  }
}

std::string FailureTap::Frame() const {
  // `framesDone` counts completed frames, so the one that failed is the next: with none done, the
  // text is "frame 1 of Customer Data".
  return "frame " + std::to_string(framesDone + 1) + " of " + Area();
}

void FailureTap::Failed(std::string why) {
  // Later failures are dropped, so a fault that follows from the first one does not hide it.
  if (reason.empty()) reason = std::move(why);
}

void FailureTap::Event(const LinkEvent& event) {
  switch (event.kind) {
    case LinkEventKind::kTestModeRequest:
      bytesSinceRequest = 0;
      break;
    case LinkEventKind::kTestModeEntry:
      if (event.ok) break;
      // `bytesSeen` runs from construction and a new request does not reset it, so a byte that
      // came before the request also rules out silence.
      silent = bytesSeen == 0;
      Failed(silent ? "no byte came back" : "the display never showed TEST INPUT");
      break;
    case LinkEventKind::kTypeAnswer:
      if (event.ok) answeredType = event.value;
      break;
    case LinkEventKind::kHandshake: {
      // The Country records of a write are blocks of one area: their frames
      // are counted on.
      const bool read = event.direction == LinkDirection::kFromPhone;
      // Another block or direction restarts the count, while a further handshake for the same pair
      // keeps it. If the first Country record took two frames, the next record's first frame is
      // frame 3.
      if (event.value != block || read != reading) framesDone = 0;
      block = event.value;
      reading = read;
      break;
    }
    case LinkEventKind::kHandshakeAcknowledge:
      if (!event.ok) {
        Failed(std::string("no answer to the ") + (reading ? "read" : "write") + " handshake for " +
               Area());
      }
      break;
    case LinkEventKind::kFrame:
      // An unacknowledged frame from the telephone gives no reason here; trouble in receiving is
      // worded under kReceiveFault.
      if (event.acknowledged) {
        ++framesDone;
      } else if (event.direction == LinkDirection::kToPhone) {
        Failed("no acknowledge for " + Frame());
      }
      break;
    case LinkEventKind::kReceiveFault:
      switch (event.fault) {
        case ReceiveFault::kNone:
          break;
        case ReceiveFault::kNoFrame:
          Failed(Frame() + " did not come");
          break;
        case ReceiveFault::kCutFrame:
          Failed(Frame() + " ended after " + std::to_string(event.count) + " of " +
                 std::to_string(event.length + kFrameOverhead) + " bytes");
          break;
        case ReceiveFault::kBadChecksum:
          Failed("bad checksum in " + Frame());
          break;
        case ReceiveFault::kUnexpectedByte:
          Failed("unexpected byte " + HexByte(event.value) + " in " + Area());
          break;
        case ReceiveFault::kBlockFull:
          Failed(Area() + " longer than its " + std::to_string(event.count) + " bytes");
          break;
        case ReceiveFault::kNoEsnAnswer:
          Failed("no ESN answer");
          break;
        case ReceiveFault::kPausesOverrun:
          Failed("the telephone sent display pauses for more than " + std::to_string(event.count) +
                 " s");
          break;
      }
      break;
    // With no default label, a compiler that checks enum switches can point out an event kind
    // missing here.
    case LinkEventKind::kTypeQuery:
    case LinkEventKind::kEndByte:
    case LinkEventKind::kEndOfExchange:
    case LinkEventKind::kEsnByte:
    case LinkEventKind::kDisplayByte:
      break;
  }
}

}  // namespace type7402
