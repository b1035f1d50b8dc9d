#pragma once

#include "link/block_protocol.h"

namespace type7402 {

// The innermost layer of the application object: serial port, display model
// and transfer fields. Built once at start and destroyed at the end of the
// run; it must not move while a port is open (the driver's queues live in it).
class PhoneLink : public BlockProtocol {
 public:
  PhoneLink() { ResetDisplay(); }
  // Closes the port unless the owner already has.
  ~PhoneLink() {
    if (PortOpen()) ClosePort();
    ResetDisplay();
  }
  PhoneLink(const PhoneLink&) = delete;
  PhoneLink& operator=(const PhoneLink&) = delete;
};

}  // namespace type7402
