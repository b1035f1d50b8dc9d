#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/phone_link.h"
#include "support/memory_serial_driver.h"
#include "support/scoped_platform.h"
#include "support/scripted_phone.h"
#include "support/virtual_clock.h"

namespace type7402 {

// A phone link on the in-memory line, COM1 open, the virtual clock running.
// Members are declared so that the link goes first and the fakes it uses last.
class LinkTest : public ::testing::Test {
 protected:
  LinkTest() {
    ClearPortTable();
    delayFactor = kDefaultDelayFactor;
  }
  void SetUp() override { ASSERT_TRUE(link.OpenPort(1)); }
  void TearDown() override { delayFactor = kDefaultDelayFactor; }

  // Bytes the program sent since the last call.
  std::vector<std::uint8_t> TakeSent() {
    std::vector<std::uint8_t> sent = driver.SentBytes();
    driver.ClearWire();
    return sent;
  }

  VirtualClock clock;
  MemorySerialDriver driver{clock};
  ScopedPlatform platform{Services{.serial = &driver, .clock = &clock}};
  PhoneLink link;
};

}  // namespace type7402
