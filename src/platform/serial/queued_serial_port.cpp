/*
 * Moves bytes through the transmit queue to the line in order, dropping from the queue only what
 * the line took.
 */
#include "platform/serial/queued_serial_port.h"

#include "platform/serial_driver.h"

namespace type7402 {

void QueuedSerialPort::Flush() {
  while (!lost && WriteHeld() && !queued.Empty()) {
    const std::size_t taken = WriteRun(queued.FrontRun());
    if (taken == 0) return;
    queued.Drop(taken);
  }
}

std::uint8_t QueuedSerialPort::Send(std::uint8_t byte) {
  if (!lost && queued.Full()) Flush();
  std::uint8_t status = kDriverDone;
  if (lost) {
    status = kDriverInvalidArgument;
  } else if (queued.Full()) {
    status = kDriverTransmitFull;
  } else {
    queued.Push(byte);
    // The byte counts as accepted once queued: a line lost during this flush shows in the status
    // word, not in the result.
    Flush();
  }
  NoteInterest();
  UpdateStatus();
  return status;
}

}  // namespace type7402
