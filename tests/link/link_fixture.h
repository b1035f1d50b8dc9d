#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "link/protocol/phone_link.h"
#include "platform/services.h"
#include "support/memory_serial_driver.h"
#include "support/scripted_phone.h"
#include "support/virtual_clock.h"

namespace type7402 {

// A phone link on the in-memory line, COM1 open, the virtual clock running.
// Members are declared so that the link goes first and the fakes it uses last.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(link.Port().OpenPort(1)); }

  // Bytes the program sent since the last call.
  std::vector<std::uint8_t> TakeSent() {
    std::vector<std::uint8_t> sent = driver.SentBytes();
    driver.ClearWire();
    return sent;
  }

  // The telephone answers `bytes` once the program has sent `sentCount` bytes
  // (counted from the start of the test), 20 ms later.
  void ReplyAfter(std::size_t sentCount, std::vector<std::uint8_t> bytes) {
    replies[sentCount] = std::move(bytes);
    driver.onSend = [this](std::uint8_t) {
      const auto found = replies.find(++sentTotal);
      if (found != replies.end()) driver.DeliverAt(clock.NowUs() + 20000, found->second);
    };
  }

  // Ticks since time zero.
  std::uint64_t Now() const { return clock.TickCount(); }

  VirtualClock clock;
  MemorySerialDriver driver{clock};
  const Services services{.serial = &driver, .clock = &clock};
  PhoneLink link{services};
  std::map<std::size_t, std::vector<std::uint8_t>> replies;
  std::size_t sentTotal = 0;
};

}  // namespace type7402
