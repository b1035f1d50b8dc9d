#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/port/link_listener.h"

namespace type7402 {

class SerialPortService;

// Follows one exchange on the link's tap and keeps the first thing that
// went wrong in it, said in the technician's terms: "bad checksum in frame
// 1 of Customer Data", "no answer to the read handshake for Country Data".
// It listens from construction to destruction.
class FailureTap final : public LinkListener {
 public:
  explicit FailureTap(SerialPortService& givenLink);
  ~FailureTap();
  FailureTap(const FailureTap&) = delete;
  FailureTap& operator=(const FailureTap&) = delete;

  void ByteSent(std::uint8_t /*byte*/) override {}
  void ByteReceived(std::uint8_t /*byte*/) override {
    ++bytesSinceRequest;
    ++bytesSeen;
  }
  void Event(const LinkEvent& event) override;

  // Why the exchange failed; empty while nothing went wrong on the line.
  const std::string& Reason() const { return reason; }
  // The test-mode request went unanswered and not one byte came from the
  // line since the tap began listening (nor before the request).
  bool Silent() const { return silent; }
  // The type the telephone answered the type query with, once it decided.
  std::optional<std::uint8_t> AnsweredType() const { return answeredType; }

 private:
  std::string Area() const;
  std::string Frame() const;  // "frame N of <area>", N the frame that failed
  void Failed(std::string why);

  SerialPortService& link;
  std::uint8_t block = 0;
  bool reading = false;
  std::uint16_t framesDone = 0;  // of the area in progress
  std::uint32_t bytesSinceRequest = 0;
  std::uint32_t bytesSeen = 0;
  bool silent = false;
  std::optional<std::uint8_t> answeredType;
  std::string reason;
};

}  // namespace type7402
