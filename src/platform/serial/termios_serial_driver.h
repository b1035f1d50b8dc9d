#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/base/unique_fd.h"
#include "platform/clock.h"
#include "platform/serial/serial_port_device.h"
#include "platform/serial_driver.h"
#include "platform/wait_source.h"

namespace type7402 {

// The serial driver over Linux terminal devices and serial ports served
// over the network. COM1 and COM2 are device paths (by default /dev/ttyS0
// and /dev/ttyS1) or rfc2217://HOST:PORT URLs; COM3 and COM4 have none. An
// open local port holds its device exclusively (TIOCEXCL and flock) and runs
// it raw; a remote one is a telnet connection (RemoteSerialPort). Either
// keeps the caller's receive and transmit queues in user space, filled and
// drained from the calls and from the clock's idle wait.
class TermiosSerialDriver final : public SerialDriver {
 public:
  static constexpr std::uint8_t kPortCount = 4;

  // `tickClock`: the program's clock, whose tick waits tell when nothing
  // waits on the telephone's bytes as they come, so that they may be
  // gathered; without one every byte is taken as it comes. The open ports
  // are sources of the wait with `waits`.
  explicit TermiosSerialDriver(WaitSources& waits, const Clock* tickClock = nullptr);
  ~TermiosSerialDriver() override;
  TermiosSerialDriver(const TermiosSerialDriver&) = delete;
  TermiosSerialDriver& operator=(const TermiosSerialDriver&) = delete;

  // The device behind a port; an empty path means the port has no device.
  // Takes effect at the port's next open.
  void SetDevicePath(std::uint8_t port, std::string path);
  // Whether what the ports receive at rest is shown as it comes (the panel
  // follows the telephone's display): bytes are then gathered for a shorter
  // span, so that none waits long enough to be seen waiting.
  void SetShownAsTheyCome(bool shown);
  // Takes a connection made ahead of an open to the server of the remote
  // port `url` (a watch for a lost port's return makes it without
  // waiting): the next open of a port with that URL goes on from it.
  void AdoptConnection(const std::string& url, UniqueFd socket);

  std::uint8_t DriverOpen(std::uint8_t port, std::uint16_t rxSize, std::uint16_t txSize,
                          std::uint8_t irq, std::uint16_t ioAddress,
                          std::span<std::uint8_t> buffers) override;
  std::uint8_t DriverPortInfo(std::uint8_t port, const std::uint16_t** statusWord) override;
  std::uint8_t DriverSetParam(std::uint8_t port, std::uint8_t param, std::uint8_t value) override;
  std::uint8_t DriverSend(std::uint8_t port, std::uint8_t byte) override;
  std::uint8_t DriverReceive(std::uint8_t port, std::uint8_t& byte) override;
  std::uint8_t DriverClose(std::uint8_t port) override;
  CallResult OpenFailure(std::uint8_t port) const override;
  std::string DevicePath(std::uint8_t port) const override;
  std::string LineFailure(std::uint8_t port) const override;
  std::string SlowNetwork(std::uint8_t port) override;

  // Gives every device still open in this process its original settings
  // back, without draining (what is queued is dropped) or freeing anything.
  // Async-signal-safe: for a signal handler that ends the program.
  static void RestoreDevicesAfterSignal();

  // Bits of the status word that DriverPortInfo refers to.
  static constexpr std::uint16_t kStatusReceiveWaiting = SerialPortDevice::kStatusReceiveWaiting;
  static constexpr std::uint16_t kStatusTransmitQueued = SerialPortDevice::kStatusTransmitQueued;
  static constexpr std::uint16_t kStatusDeviceLost = kDriverStatusDeviceLost;
  static constexpr std::uint16_t kStatusNothingToReceive = kDriverStatusNothingToReceive;

  class PortDevice;

 private:
  // The open port's device, or the status that refuses the call.
  std::uint8_t Lookup(std::uint8_t port, SerialPortDevice*& device) const;

  std::array<std::string, kPortCount> devicePaths;
  std::array<std::unique_ptr<SerialPortDevice>, kPortCount> ports;
  std::array<CallResult, kPortCount> openFailures;
  // Why each port's line went, kept from its close to its next open.
  std::array<std::string, kPortCount> lineFailures;
  std::string adoptedUrl;
  UniqueFd adoptedSocket;
  WaitSources& waits;
  const Clock* clock;
  bool shownAsTheyCome = false;
};

}  // namespace type7402
