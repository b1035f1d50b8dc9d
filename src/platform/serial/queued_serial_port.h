#pragma once

#include <cstdint>
#include <span>

#include "platform/serial/byte_queue.h"
#include "platform/serial/serial_port_device.h"
#include "platform/serial_driver.h"

namespace type7402 {

// What every open port shares, whatever carries its line: the receive and
// transmit queues in the caller's memory, the status word, and how a byte is
// queued and the queue flushed, so that a local and a remote port queue,
// refuse and report alike. A port says only how its line takes bytes.
class QueuedSerialPort : public SerialPortDevice {
 public:
  // Queues the byte and sends what the line takes now; a full queue is
  // flushed first and refuses the byte only when the line took none.
  std::uint8_t Send(std::uint8_t byte) final;
  const std::uint16_t* StatusWord() const final { return &statusWord; }

 protected:
  QueuedSerialPort(std::span<std::uint8_t> rx, std::span<std::uint8_t> tx)
      : received(rx), queued(tx) {}

  // Hands the line what is queued until it takes no more or is gone.
  void Flush();
  // Inline, so that a port of a final class asks its own line without a
  // virtual call: every byte received sets the word twice.
  void UpdateStatus() {
    statusWord = 0;
    if (!received.Empty()) statusWord |= kStatusReceiveWaiting;
    if (Sending()) statusWord |= kStatusTransmitQueued;
    if (lost) statusWord |= kDriverStatusDeviceLost;
    if (received.Empty() && drained && !MayHoldMore()) statusWord |= kDriverStatusNothingToReceive;
  }
  // Whether bytes wait to go out, in the queue or held by the line.
  bool Sending() const { return !queued.Empty() || HoldsOutput(); }

  ByteQueue received;
  ByteQueue queued;
  // The line went for good: nothing more is sent or received.
  bool lost = false;
  // The last read found the line empty and no wait has reported it
  // readable since: an empty receive queue then has nothing to fetch.
  bool drained = false;

 private:
  // Sends what the line holds of its own (framed bytes, commands to the far
  // end) before more is taken from the queue; false while it cannot send
  // all of it now, or the line went.
  virtual bool WriteHeld() { return true; }
  virtual bool HoldsOutput() const { return false; }
  // Offers the line a run from the front of the queue: how many bytes it
  // took, 0 when it takes none now or went (lost is then set).
  virtual std::size_t WriteRun(std::span<const std::uint8_t> run) = 0;
  // Whether the line may hold received bytes though the last read found it
  // empty (bytes left to gather there).
  virtual bool MayHoldMore() const { return false; }
  // What a port whose Interest answers stand does when a byte has been
  // queued: tell the waits if the answer moved.
  virtual void NoteInterest() {}

  std::uint16_t statusWord = 0;
};

}  // namespace type7402
