/*
 * Simulates four serial ports in memory, on a virtual clock. The program's side calls the Driver
 * methods, which, apart from open with its further checks, test the port number, then whether the
 * port is open, and answer with a status. The telephone's side feeds each byte through Arrive into
 * the port's receive queue, where DriverReceive picks it up. Both sides meet in `ports`, indexed
 * by port number minus one. Scheduled deliveries hold a pointer to this driver, so it must outlive
 * any the clock still has to run.
 */
#include "support/memory_serial_driver.h"

#include "support/virtual_clock.h"

namespace type7402 {

std::uint8_t MemorySerialDriver::DriverOpen(std::uint8_t port, std::uint16_t rxSize,
                                            std::uint16_t txSize, std::uint8_t irq,
                                            std::uint16_t ioAddress,
                                            std::span<std::uint8_t> buffers) {
  // Logged before the checks, so refused opens are listed too.
  calls.push_back("open " + std::to_string(port) + " " + std::to_string(rxSize) + " " +
                  std::to_string(txSize) + " " + std::to_string(irq) + " " +
                  std::to_string(ioAddress));
  if (!InRange(port)) return kDriverBadPort;
  PortState& state = ports[port - 1];
  if (state.open) return kDriverAlreadyOpen;
  if (!present[port - 1]) return kDriverNoAddress;
  // Sizes 4000 and 2000 need a span of at least 6000 bytes. The span is only remembered; received
  // bytes wait in `rxQueue`.
  if (rxSize == 0 || txSize == 0 || buffers.size() < std::size_t{rxSize} + txSize) {
    return kDriverInvalidArgument;
  }
  // Starting afresh also forgets an Unplug made while the port was closed.
  state = PortState{};
  state.open = true;
  state.rxSize = rxSize;
  lentBuffers = buffers;
  return kDriverDone;
}

// The caller gets a pointer into `ports`, so a later Unplug shows through it without another call,
// and closing the port zeroes the word it points to.
std::uint8_t MemorySerialDriver::DriverPortInfo(std::uint8_t port,
                                                const std::uint16_t** statusWord) {
  calls.push_back("info " + std::to_string(port));
  if (!InRange(port)) return kDriverBadPort;
  if (!ports[port - 1].open) return kDriverPortNotOpen;
  *statusWord = &ports[port - 1].statusWord;
  return kDriverDone;
}

std::uint8_t MemorySerialDriver::DriverSetParam(std::uint8_t port, std::uint8_t param,
                                                std::uint8_t value) {
  calls.push_back("param " + std::to_string(port) + " " + std::to_string(param) + " " +
                  std::to_string(value));
  if (!InRange(port)) return kDriverBadPort;
  if (!ports[port - 1].open) return kDriverPortNotOpen;
  return kDriverDone;
}

std::uint8_t MemorySerialDriver::DriverSend(std::uint8_t port, std::uint8_t byte) {
  if (!InRange(port)) return kDriverBadPort;
  PortState& state = ports[port - 1];
  if (!state.open) return kDriverPortNotOpen;
  // Tested before `unplugged`, so a full transmitter refuses the byte even on a lost device.
  if (transmitFull) return kDriverTransmitFull;
  if (state.unplugged) return kDriverDone;
  // Recorded before the hook runs, so `onSend` already finds its byte in `wire`.
  wire.push_back({port, byte, clock.NowUs()});
  if (onSend) onSend(byte);
  return kDriverDone;
}

std::uint8_t MemorySerialDriver::DriverReceive(std::uint8_t port, std::uint8_t& byte) {
  if (!InRange(port)) return kDriverBadPort;
  PortState& state = ports[port - 1];
  if (!state.open) return kDriverPortNotOpen;
  // `byte` keeps its old value when nothing waits.
  if (state.rxQueue.empty()) return kDriverNoByte;
  byte = state.rxQueue.front();
  state.rxQueue.pop_front();
  return kDriverDone;
}

std::uint8_t MemorySerialDriver::DriverClose(std::uint8_t port) {
  calls.push_back("close " + std::to_string(port));
  if (!InRange(port)) return kDriverBadPort;
  PortState& state = ports[port - 1];
  if (!state.open) return kDriverPortNotOpen;
  state = PortState{};
  return kDriverDone;
}

std::uint8_t MemorySerialDriver::Resolve(std::uint8_t port) const {
  if (port != 0) return port;
  for (std::uint8_t candidate = 1; candidate <= 4; ++candidate) {
    if (ports[candidate - 1].open) return candidate;
  }
  return 0;
}

void MemorySerialDriver::Arrive(std::uint8_t port, std::uint8_t byte) {
  // Port 0 is resolved for each byte as it arrives, so a scheduled delivery reaches whichever port
  // is open by then. With none open Resolve gives 0, which the range check drops.
  port = Resolve(port);
  if (!InRange(port)) return;
  PortState& state = ports[port - 1];
  // With a queue size of 4000, byte 4001 is dropped unless the program has read one.
  if (!state.open || state.unplugged || state.rxQueue.size() >= state.rxSize) return;
  state.rxQueue.push_back(byte);
}

void MemorySerialDriver::Deliver(std::span<const std::uint8_t> bytes, std::uint8_t port) {
  for (std::uint8_t byte : bytes) Arrive(port, byte);
}

void MemorySerialDriver::DeliverAt(std::uint64_t atUs, std::vector<std::uint8_t> bytes,
                                   std::uint8_t port) {
  // The event owns its copy of the bytes, and they all arrive at the same virtual time.
  clock.ScheduleAt(atUs, [this, bytes = std::move(bytes), port] {
    for (std::uint8_t byte : bytes) Arrive(port, byte);
  });
}

void MemorySerialDriver::DeliverPaced(std::vector<std::uint8_t> bytes, std::uint64_t byteUs,
                                      std::uint8_t port) {
  std::uint64_t atUs = clock.NowUs();
  for (std::uint8_t byte : bytes) {
    // From time 0 at 16667 us a byte, three bytes arrive at 16667, 33334 and 50001.
    atUs += byteUs;
    clock.ScheduleAt(atUs, [this, byte, port] { Arrive(port, byte); });
  }
}

void MemorySerialDriver::Unplug(std::uint8_t port) {
  if (!InRange(port)) return;
  ports[port - 1].unplugged = true;
  ports[port - 1].statusWord |= kDriverStatusDeviceLost;
  ports[port - 1].rxQueue.clear();
}

std::vector<std::uint8_t> MemorySerialDriver::SentBytes() const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(wire.size());
  for (const WireByte& sent : wire) bytes.push_back(sent.byte);
  return bytes;
}

std::vector<std::uint64_t> MemorySerialDriver::SentTicks() const {
  std::vector<std::uint64_t> ticks;
  ticks.reserve(wire.size());
  // Rounded down to whole ticks: a byte sent at 100000 us is 1.82 ticks in and gives 1.
  for (const WireByte& sent : wire) ticks.push_back(VirtualClock::TicksAt(sent.atUs));
  return ticks;
}

}  // namespace type7402
