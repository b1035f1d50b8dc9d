#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/port/link_listener.h"
#include "platform/serial_driver.h"
#include "platform/services.h"

namespace type7402 {

inline constexpr std::uint16_t kReceiveQueueSize = 4000;
inline constexpr std::uint16_t kTransmitQueueSize = 2000;
// Four bytes more than the two queues need.
inline constexpr std::size_t kPortBufferSize = 6004;
inline constexpr std::size_t kDriverPorts = 4;

// The ports the program has open, for the exit step: for port p, the
// status-word reference DriverPortInfo gave when it was opened, null while
// it is closed. Only null or not matters. Empty when made.
class PortTable {
 public:
  // Exit step: DriverClose, through `driver` (none: nothing to close), of
  // every port whose entry is set. Runs however the program ends, after the
  // application object is gone.
  void CloseAll(SerialDriver* driver);
  // Port `number` (1..kDriverPorts) opened with `statusWord`, or closed.
  void Record(std::uint16_t number, const std::uint16_t* statusWord);
  // The entry of port `number` (1..kDriverPorts); null for any other.
  const std::uint16_t* Entry(std::uint16_t number) const {
    return number >= 1 && number <= kDriverPorts ? entries[number - 1] : nullptr;
  }

 private:
  std::array<const std::uint16_t*, kDriverPorts> entries{};
};

// The innermost piece of the phone link: one open port with the telephone's
// line settings (600 baud, 8 data bits, no parity, no handshake), single
// bytes in and out, never waiting. The driver's queues live in the object,
// so it must not move while a port is open. The driver is the one given in
// `services`; with none, no port opens and no byte moves.
class SerialPortService {
 public:
  explicit SerialPortService(const Services& givenServices) : services(givenServices) {}
  SerialPortService(const SerialPortService&) = delete;
  SerialPortService& operator=(const SerialPortService&) = delete;

  // Ports 1 and 2 only; closes the open port first. False (and PortNumber()
  // 0) when the driver cannot open the new one.
  bool OpenPort(std::uint8_t portNumber);
  void ClosePort();
  // Why the last OpenPort failed: the device and the errno of the call that
  // failed (empty after a success, and for a port other than 1 and 2).
  const CallResult& OpenFailure() const { return openFailure; }
  // True from a successful OpenPort until the port is closed.
  bool PortOpen() const { return portOpen; }
  // The port last chosen: 0 none, 1 COM1, 2 COM2; kept when it is closed.
  std::uint16_t PortNumber() const { return port; }
  // The driver's status word of the open port; null while none is open.
  const std::uint16_t* StatusWord() const { return portOpen ? statusWord : nullptr; }
  // True once the open port's device has gone away (an unplugged adapter).
  bool DeviceLost() const {
    return portOpen && statusWord != nullptr && (*statusWord & kDriverStatusDeviceLost) != 0;
  }
  // Each listener added is told everything; there is room for two: the
  // protocol trace, and what explains a failure.
  void AddListener(LinkListener* added);
  void RemoveListener(LinkListener* removed);
  // The table the ports opened and closed here are recorded in; null: none.
  void SetPortTable(PortTable* table) { portTable = table; }
  // A byte the driver refuses is lost.
  void SendByte(std::uint8_t byte);
  // True and the oldest received byte, or false at once. The idle loops look
  // for a byte at every pass: the driver's status word answers most of those
  // looks inline, without a call into the driver.
  bool ReceiveByte(std::uint8_t& byte) { return MayReceive() && TakeByte(byte); }
  // False when the driver's status word says a ReceiveByte would find
  // nothing; true when it may find a byte.
  bool MayReceive() const {
    return !portOpen || statusWord == nullptr || (*statusWord & kDriverStatusNothingToReceive) == 0;
  }
  // Tells the listeners what the link recognised on this line.
  void Report(const LinkEvent& event) const {
    if (!listened) return;
    for (LinkListener* listener : listeners) {
      if (listener != nullptr) listener->Event(event);
    }
  }

 private:
  const Services services;
  std::uint16_t port = 0;
  std::array<std::uint8_t, kPortBufferSize> portBuffers{};
  bool portOpen = false;
  CallResult openFailure;
  std::array<LinkListener*, 2> listeners{};
  // Any listener at all: most bytes, at rest, have none to tell.
  bool listened = false;
  PortTable* portTable = nullptr;
  const std::uint16_t* statusWord = nullptr;

  // ReceiveByte through the driver.
  bool TakeByte(std::uint8_t& byte);
};

}  // namespace type7402
