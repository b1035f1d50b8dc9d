#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "platform/serial_driver.h"

namespace type7402 {

class VirtualClock;

// The serial driver's in-memory twin: ports 1..4, of which 1 and 2 exist and
// 3 and 4 answer DriverOpen with kDriverNoAddress (change `present`).
//
// It records every driver call as a line of text in `calls` ("open 1 4000
// 2000 0 0", "info 1", "param 1 1 3", "close 1"; sends and receives are not
// listed there), every byte sent to an open port in `wire` with its port and
// virtual time, and calls `onSend` for each, so that a scripted telephone can
// answer by scheduling bytes. Received bytes come from Deliver (at once) or
// DeliverAt / DeliverPaced (at a time on the virtual clock); bytes that
// arrive while the port is closed or unplugged are lost, and at most the
// receive queue size given at open are kept, as the real driver does.
//
// Status semantics: 2 port outside 1..4, 3 port not open, 4 bad queue sizes
// or buffers smaller than they need, 6 port missing, 9 already open,
// 10 no byte waiting.
class MemorySerialDriver : public SerialDriver {
 public:
  struct WireByte {
    std::uint8_t port = 0;
    std::uint8_t byte = 0;
    std::uint64_t atUs = 0;
  };

  // 600 baud, 10 bits a byte: the pace of DeliverPaced by default.
  static constexpr std::uint64_t kByteTimeUs = 16667;

  explicit MemorySerialDriver(VirtualClock& givenClock) : clock(givenClock) {}

  std::uint8_t DriverOpen(std::uint8_t port, std::uint16_t rxSize, std::uint16_t txSize,
                          std::uint8_t irq, std::uint16_t ioAddress,
                          std::span<std::uint8_t> buffers) override;
  std::uint8_t DriverPortInfo(std::uint8_t port, const std::uint16_t** statusWord) override;
  std::uint8_t DriverSetParam(std::uint8_t port, std::uint8_t param, std::uint8_t value) override;
  std::uint8_t DriverSend(std::uint8_t port, std::uint8_t byte) override;
  std::uint8_t DriverReceive(std::uint8_t port, std::uint8_t& byte) override;
  std::uint8_t DriverClose(std::uint8_t port) override;

  // The telephone's side of the line. Port 0 means "the open port" (the
  // lowest-numbered one open when the bytes arrive).
  void Deliver(std::span<const std::uint8_t> bytes, std::uint8_t port = 0);
  void Deliver(std::initializer_list<std::uint8_t> bytes, std::uint8_t port = 0) {
    Deliver(std::span<const std::uint8_t>(bytes.begin(), bytes.size()), port);
  }
  void DeliverAt(std::uint64_t atUs, std::vector<std::uint8_t> bytes, std::uint8_t port = 0);
  // One byte every `byteUs`, the first one `byteUs` from now.
  void DeliverPaced(std::vector<std::uint8_t> bytes, std::uint64_t byteUs = kByteTimeUs,
                    std::uint8_t port = 0);

  // The device goes away (an unplugged adapter): queued bytes are dropped,
  // nothing more arrives, sends are lost, and the status word says the
  // device is lost. The port stays "open" to the program.
  void Unplug(std::uint8_t port);

  bool IsOpen(std::uint8_t port) const { return InRange(port) && ports[port - 1].open; }
  std::size_t Waiting(std::uint8_t port) const {
    return InRange(port) ? ports[port - 1].rxQueue.size() : 0;
  }
  // The bytes sent, without port and time.
  std::vector<std::uint8_t> SentBytes() const;
  // Virtual times of the sent bytes, in ticks since time zero.
  std::vector<std::uint64_t> SentTicks() const;
  void ClearWire() { wire.clear(); }

  std::array<bool, 4> present{true, true, false, false};
  // When set, DriverSend refuses with kDriverTransmitFull and drops the byte.
  bool transmitFull = false;
  std::function<void(std::uint8_t)> onSend;
  // The queue memory the last successful open was lent.
  std::span<std::uint8_t> lentBuffers;
  std::vector<WireByte> wire;
  std::vector<std::string> calls;

 private:
  struct PortState {
    bool open = false;
    bool unplugged = false;
    std::uint16_t rxSize = 0;
    std::uint16_t statusWord = 0;
    std::deque<std::uint8_t> rxQueue;
  };

  static bool InRange(std::uint8_t port) { return port >= 1 && port <= 4; }
  std::uint8_t Resolve(std::uint8_t port) const;
  void Arrive(std::uint8_t port, std::uint8_t byte);

  VirtualClock& clock;
  std::array<PortState, 4> ports{};
};

}  // namespace type7402
