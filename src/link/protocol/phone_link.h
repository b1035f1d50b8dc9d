#pragma once

#include "link/display/display_emulator.h"
#include "link/port/serial_port_service.h"
#include "link/protocol/block_protocol.h"

namespace type7402 {

// The telephone link of the application object: the serial port, the
// display model fed from it, and the block protocol over both, made over the
// platform services of the run. Built once at start and destroyed at the end
// of the run; it must not move while a port is open (the driver's queues
// live in the port service).
class PhoneLink {
 public:
  explicit PhoneLink(const Services& services)
      : port(services), display(port, services), protocol(port, display, services) {}
  // Closes the port unless the owner already has.
  ~PhoneLink() {
    if (port.PortOpen()) port.ClosePort();
  }
  PhoneLink(const PhoneLink&) = delete;
  PhoneLink& operator=(const PhoneLink&) = delete;

  SerialPortService& Port() { return port; }
  const SerialPortService& Port() const { return port; }
  DisplayEmulator& Display() { return display; }
  const DisplayEmulator& Display() const { return display; }
  BlockProtocol& Protocol() { return protocol; }
  const BlockProtocol& Protocol() const { return protocol; }

 private:
  SerialPortService port;
  DisplayEmulator display;
  BlockProtocol protocol;
};

}  // namespace type7402
