#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/call_result.h"

namespace type7402 {

// Status bytes of the serial driver; the program only tells 0 from non-zero.
enum DriverStatus : std::uint8_t {
  kDriverDone = 0,
  kDriverBadPort = 2,
  kDriverPortNotOpen = 3,
  kDriverInvalidArgument = 4,
  kDriverNoAddress = 6,
  kDriverTransmitFull = 7,
  kDriverAlreadyOpen = 9,
  kDriverNoByte = 10,
};

// Set in a port's status word (DriverPortInfo) once its device has gone away.
inline constexpr std::uint16_t kDriverStatusDeviceLost = 0x8000;
// Set while the driver knows DriverReceive has no byte to give: its queue is
// empty and the device was found empty since it last reported input. A
// caller that polls for bytes may then skip the call.
inline constexpr std::uint16_t kDriverStatusNothingToReceive = 0x4000;

// Line parameters understood by DriverSetParam.
enum DriverParam : std::uint8_t {
  kParamSpeed = 1,     // 0..8, slowest first; 3 = 600 baud
  kParamParity = 2,    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  kParamDataBits = 3,  // 0..3 = 5..8 bits
  kParamWaitCts = 9,   // 0 off, 1 on
};

// The serial driver as the DOS program called it, for ports 1..4. The
// receive and transmit queues live in memory lent by the caller at open.
class SerialDriver {
 public:
  virtual ~SerialDriver() = default;

  // `buffers` holds the receive queue (first rxSize bytes) and then the
  // transmit queue (txSize bytes); it must stay valid until DriverClose.
  virtual std::uint8_t DriverOpen(std::uint8_t port, std::uint16_t rxSize, std::uint16_t txSize,
                                  std::uint8_t irq, std::uint16_t ioAddress,
                                  std::span<std::uint8_t> buffers) = 0;
  // A reference to the port's status word, valid while the port is open.
  virtual std::uint8_t DriverPortInfo(std::uint8_t port, const std::uint16_t** statusWord) = 0;
  virtual std::uint8_t DriverSetParam(std::uint8_t port, std::uint8_t param,
                                      std::uint8_t value) = 0;
  virtual std::uint8_t DriverSend(std::uint8_t port, std::uint8_t byte) = 0;
  // Never waits: kDriverNoByte when nothing is queued.
  virtual std::uint8_t DriverReceive(std::uint8_t port, std::uint8_t& byte) = 0;
  virtual std::uint8_t DriverClose(std::uint8_t port) = 0;

  // Why the last DriverOpen of `port` failed: the device the port stands
  // for as the path and the errno of the call that failed, which is 0 when
  // the driver refused on its own (no device for the port, a bad
  // argument). Empty after a success.
  virtual CallResult OpenFailure(std::uint8_t /*port*/) const { return {}; }
  // The device behind a port, for the technician to see; empty if unknown.
  virtual std::string DevicePath(std::uint8_t /*port*/) const { return {}; }
  // Why an open port's line went (kDriverStatusDeviceLost), when the driver
  // can say more than that its device went away: a remote port's
  // connection closed or reset by the server. Empty otherwise.
  virtual std::string LineFailure(std::uint8_t /*port*/) const { return {}; }
  // After an exchange timed out: whether the network made it late. For a
  // port served over the network, asks its server a question it answers at
  // once and gives the reason when the answer is slower than the telephone
  // allows (waiting a few seconds at most); empty for a local port or a
  // prompt network.
  virtual std::string SlowNetwork(std::uint8_t /*port*/) { return {}; }
};

}  // namespace type7402
