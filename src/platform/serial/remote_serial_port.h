#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/remote_port_url.h"
#include "platform/base/unique_fd.h"
#include "platform/serial/queued_serial_port.h"
#include "platform/serial/telnet_codec.h"

namespace type7402 {

// A serial port on another machine, served over TCP in telnet mode with
// the COM-PORT option (rfc2217://HOST:PORT). The open sets the far line as
// a local port's open sets its device (600 baud, 8 data bits, no parity, no
// flow control, DTR and RTS raised, input flushed) and checks the server's
// answers; then the socket is one more source of the idle wait, watched
// only for bytes and for room to send, so an idle line costs no wake-up.
class RemoteSerialPort final : public QueuedSerialPort {
 public:
  // Why an open failed: the reason in the technician's words, and the
  // errno it counts as for a caller that wants a number.
  struct Failure {
    std::string reason;
    int error = 0;
  };

  // Connects to the server `url` names and sets its line, within about
  // two seconds; null with `failure` filled when that does not work. With a
  // `connected` socket (made to that server without waiting, see
  // RemoteConnect) the open goes on from it.
  static std::unique_ptr<RemoteSerialPort> Open(WaitSources& waits, const std::string& url,
                                                std::span<std::uint8_t> rx,
                                                std::span<std::uint8_t> tx, Failure& failure,
                                                UniqueFd connected = UniqueFd());

  RemoteSerialPort(UniqueFd socket, RemotePortAddress address, std::span<std::uint8_t> rx,
                   std::span<std::uint8_t> tx);
  ~RemoteSerialPort() override;
  RemoteSerialPort(const RemoteSerialPort&) = delete;
  RemoteSerialPort& operator=(const RemoteSerialPort&) = delete;

  void Close() override;
  std::uint8_t Receive(std::uint8_t& byte) override;
  std::uint8_t SetParam(std::uint8_t param, std::uint8_t value) override;
  void SetTickClock(const Clock* /*tickClock*/) override {}
  std::string LineFailure() const override { return lineFailure; }
  std::string SlowNetwork() override;

  WaitInterest Interest() const override;
  void OnReady(bool readable, bool writable) override;

  class Opening;

 private:
  // Reads what the socket has, the line's bytes into the receive queue;
  // false when it had nothing.
  bool Pull();
  // The queue's bytes go out telnet-framed, through the wire.
  bool WriteHeld() override;
  bool HoldsOutput() const override { return !wire.empty(); }
  std::size_t WriteRun(std::span<const std::uint8_t> run) override;
  void TakeEvents();
  void EndInOrder(std::uint64_t deadlineMs);
  void MarkLost(std::string why);

  UniqueFd socket;
  RemotePortAddress address;
  TelnetDecoder decoder;
  TelnetNegotiation negotiation;
  // Framed bytes the socket has not taken yet: answers to the server and
  // the front of the transmit queue.
  std::vector<std::uint8_t> wire;
  std::vector<std::uint8_t> lineBytes;
  std::vector<TelnetEvent> events;
  // The line's speed code as last set (3 = 600 baud).
  std::uint8_t speedCode = 3;
  // A baud-rate answer came since the last probe asked.
  bool baudAnswered = false;
  std::string lineFailure;
  std::unique_ptr<WaitRegistration> registration;
};

}  // namespace type7402
