#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/wait_source.h"

namespace type7402 {

// One open port of the serial driver, whatever carries its line: a local
// terminal device or a serial port served over the network. It keeps the
// caller's queues and is watched by the idle wait while open.
class SerialPortDevice : public WaitSource {
 public:
  // Bits of the status word that StatusWord refers to.
  static constexpr std::uint16_t kStatusReceiveWaiting = 0x0001;
  static constexpr std::uint16_t kStatusTransmitQueued = 0x0002;

  // Sends what is queued for at most a second, then lets the line go.
  virtual void Close() = 0;
  virtual std::uint8_t Send(std::uint8_t byte) = 0;
  virtual std::uint8_t Receive(std::uint8_t& byte) = 0;
  virtual std::uint8_t SetParam(std::uint8_t param, std::uint8_t value) = 0;
  virtual const std::uint16_t* StatusWord() const = 0;
  virtual void SetTickClock(const Clock* tickClock) = 0;
  // Whether the telephone's display is shown as its bytes come, so that
  // bytes at rest may not be left to gather long.
  virtual void SetShownAsTheyCome(bool /*shown*/) {}
  // Why the line went, when there is more to say than that the device went
  // away (a connection closed or reset by the far end); empty otherwise.
  virtual std::string LineFailure() const { return {}; }
  // Whether the network, not the telephone, made an exchange time out:
  // the reason when the far end answers a query slower than the telephone
  // allows; empty for a local line or a prompt network. Waits for the
  // answer, a few seconds at most.
  virtual std::string SlowNetwork() { return {}; }
};

}  // namespace type7402
