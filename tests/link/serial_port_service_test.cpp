// Opening, closing and the byte path of the serial port service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/phone_link.h"
#include "support/memory_serial_driver.h"
#include "support/scoped_platform.h"
#include "support/virtual_clock.h"

namespace type7402 {
namespace {

using Calls = std::vector<std::string>;

class SerialPortServiceTest : public ::testing::Test {
 protected:
  // The port table is shared by all links in the program, so entries from an earlier test must not
  // carry over.
  SerialPortServiceTest() { ClearPortTable(); }

  VirtualClock clock;
  MemorySerialDriver driver{clock};
  // The platform must be in place before the link below is built without arguments. In reverse
  // order the link is destroyed first and can still close its port on a living driver.
  ScopedPlatform platform{Services{.serial = &driver, .clock = &clock}};
  PhoneLink link;
};

TEST_F(SerialPortServiceTest, OpenSetsTheTelephoneLineInOrder) {
  // A visible pattern shows that opening really clears the buffers.
  link.portBuffers.fill(0x55);
  ASSERT_TRUE(link.OpenPort(1));
  // The old port is closed before the new one is opened, even when there is none; the number is
  // then 0.
  EXPECT_EQ(driver.calls, (Calls{"close 0", "open 1 4000 2000 0 0", "info 1", "param 1 1 3",
                                 "param 1 2 0", "param 1 3 3", "param 1 9 0"}));
  EXPECT_EQ(link.port, 1);
  // The table is indexed by port number minus one.
  EXPECT_NE(portTable[0], nullptr);
  EXPECT_TRUE(std::all_of(link.portBuffers.begin(), link.portBuffers.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

TEST_F(SerialPortServiceTest, ChoosingAnotherPortClosesTheFirst) {
  ASSERT_TRUE(link.OpenPort(1));
  driver.calls.clear();
  ASSERT_TRUE(link.OpenPort(2));
  ASSERT_GE(driver.calls.size(), 2u);
  // The order matters: a link holds one port at a time, so the first is given up before the second
  // is tried.
  EXPECT_EQ(driver.calls[0], "close 1");
  EXPECT_EQ(driver.calls[1], "open 2 4000 2000 0 0");
  EXPECT_FALSE(driver.IsOpen(1));
  EXPECT_TRUE(driver.IsOpen(2));
  EXPECT_EQ(portTable[0], nullptr);
  EXPECT_NE(portTable[1], nullptr);
}

TEST_F(SerialPortServiceTest, PortsOtherThanOneAndTwoChangeNothing) {
  ASSERT_TRUE(link.OpenPort(2));
  driver.calls.clear();
  for (std::uint8_t number : {0, 3, 4, 255}) {
    // The conversion to int prints the number; a std::uint8_t would appear as a character.
    SCOPED_TRACE(int{number});
    EXPECT_FALSE(link.OpenPort(number));
    EXPECT_EQ(link.port, 2);
    EXPECT_TRUE(driver.IsOpen(2));
  }
  // The number is checked before the driver is called, so a bad one costs the link neither its
  // open port nor its settings.
  EXPECT_TRUE(driver.calls.empty());
}

TEST_F(SerialPortServiceTest, MissingPortLeavesNoPortAndNoBytes) {
  ASSERT_TRUE(link.OpenPort(1));
  driver.present[1] = false;
  EXPECT_FALSE(link.OpenPort(2));
  // A failed opening resets the number to 0 and does not return to port 1. Sending and receiving
  // then quietly do nothing.
  EXPECT_EQ(link.port, 0);
  EXPECT_FALSE(driver.IsOpen(1));  // the previous port was closed first
  EXPECT_EQ(portTable[0], nullptr);
  driver.Deliver({1, 2, 3}, 1);
  std::uint8_t byte = 0;
  EXPECT_FALSE(link.ReceiveByte(byte));
  link.SendByte(0x41);
  EXPECT_TRUE(driver.wire.empty());
}

TEST_F(SerialPortServiceTest, CloseWithoutOpenPortDoesNothing) {
  link.ClosePort();
  EXPECT_EQ(driver.calls, Calls{"close 0"});
  EXPECT_FALSE(driver.IsOpen(1) || driver.IsOpen(2));
}

TEST_F(SerialPortServiceTest, CloseKeepsThePortNumber) {
  ASSERT_TRUE(link.OpenPort(2));
  link.ClosePort();
  // Unlike a failed opening, closing keeps the chosen number; the cleared table entry tells that
  // the port is closed.
  EXPECT_EQ(link.port, 2);
  EXPECT_FALSE(driver.IsOpen(2));
  EXPECT_EQ(portTable[1], nullptr);
}

TEST_F(SerialPortServiceTest, ReceivedBytesWaitAndComeOutInOrder) {
  ASSERT_TRUE(link.OpenPort(1));
  std::vector<std::uint8_t> sent(4100);
  // 7 is odd, so the values run through all 256 before repeating and a dropped or swapped byte
  // would show.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i * 7);
  driver.Deliver(sent);
  std::vector<std::uint8_t> received;
  std::uint8_t byte = 0;
  while (link.ReceiveByte(byte)) received.push_back(byte);
  // The receive queue holds 4000 bytes; the driver drops the rest.
  ASSERT_EQ(received.size(), 4000u);
  EXPECT_TRUE(std::equal(received.begin(), received.end(), sent.begin()));
}

TEST_F(SerialPortServiceTest, UnpluggedDeviceGivesNoBytes) {
  ASSERT_TRUE(link.OpenPort(1));
  // These bytes arrive before the device disappears, yet they can no longer be read afterwards.
  driver.Deliver({0x10, 0x11});
  driver.Unplug(1);
  std::uint8_t byte = 0;
  EXPECT_FALSE(link.ReceiveByte(byte));
  EXPECT_FALSE(link.PollDisplay());
  link.SendByte(0xDF);
  EXPECT_TRUE(driver.wire.empty());
}

TEST_F(SerialPortServiceTest, ExitStepClosesWhatIsStillOpen) {
  PhoneLink second;
  ASSERT_TRUE(link.OpenPort(1));
  ASSERT_TRUE(second.OpenPort(2));
  second.ClosePort();
  driver.calls.clear();
  PortTableExit();
  // The second link has already closed port 2, so its entry is empty and the exit step must not
  // close it again.
  EXPECT_EQ(driver.calls, Calls{"close 1"});
  EXPECT_FALSE(driver.IsOpen(1));
  EXPECT_EQ(portTable[0], nullptr);
}

TEST_F(SerialPortServiceTest, DestroyingTheLinkClosesItsPort) {
  {
    // The inner scope ends the life of this link while the driver and the table can still be
    // examined.
    PhoneLink other;
    ASSERT_TRUE(other.OpenPort(2));
  }
  EXPECT_FALSE(driver.IsOpen(2));
  EXPECT_EQ(portTable[1], nullptr);
}

}  // namespace
}  // namespace type7402
