// Opening, closing and the byte path of the serial port service.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "link/protocol/phone_link.h"
#include "platform/serial/termios_serial_driver.h"
#include "platform/services.h"
#include "platform/time/monotonic_clock.h"
#include "support/memory_serial_driver.h"
#include "support/virtual_clock.h"

namespace type7402 {
namespace {

using Calls = std::vector<std::string>;

// No port is open when a test starts, and the driver's log is still empty. The link is declared
// last and so destroyed first, while the driver and the port table it refers to still exist.
class SerialPortServiceTest : public ::testing::Test {
 protected:
  SerialPortServiceTest() { link.Port().SetPortTable(&ports); }

  VirtualClock clock;
  MemorySerialDriver driver{clock};
  const Services services{.serial = &driver, .clock = &clock};
  PortTable ports;
  PhoneLink link{services};
};

// The whole log is compared, so an extra, missing or swapped driver call fails the test. Even the
// first open begins with a close, of port 0, because no port was chosen before.
TEST_F(SerialPortServiceTest, OpenSetsTheTelephoneLineInOrder) {
  ASSERT_TRUE(link.Port().OpenPort(1));
  EXPECT_EQ(driver.calls, (Calls{"close 0", "open 1 4000 2000 0 0", "info 1", "param 1 1 3",
                                 "param 1 2 0", "param 1 3 3", "param 1 9 0"}));
  EXPECT_EQ(link.Port().PortNumber(), 1);
  EXPECT_NE(ports.Entry(1), nullptr);
  // What the queues held before is gone when the port opens again.
  EXPECT_EQ(driver.lentBuffers.size(), kPortBufferSize);
  // Fills the buffer lent to the driver with a nonzero pattern, so that zeros after the second
  // open show that opening clears it.
  std::fill(driver.lentBuffers.begin(), driver.lentBuffers.end(), 0x55);
  ASSERT_TRUE(link.Port().OpenPort(1));
  EXPECT_TRUE(std::all_of(driver.lentBuffers.begin(), driver.lentBuffers.end(),
                          [](std::uint8_t b) { return b == 0; }));
}

TEST_F(SerialPortServiceTest, ChoosingAnotherPortClosesTheFirst) {
  ASSERT_TRUE(link.Port().OpenPort(1));
  driver.calls.clear();
  ASSERT_TRUE(link.Port().OpenPort(2));
  ASSERT_GE(driver.calls.size(), 2u);
  EXPECT_EQ(driver.calls[0], "close 1");
  EXPECT_EQ(driver.calls[1], "open 2 4000 2000 0 0");
  EXPECT_FALSE(driver.IsOpen(1));
  EXPECT_TRUE(driver.IsOpen(2));
  EXPECT_EQ(ports.Entry(1), nullptr);
  EXPECT_NE(ports.Entry(2), nullptr);
}

TEST_F(SerialPortServiceTest, PortsOtherThanOneAndTwoChangeNothing) {
  ASSERT_TRUE(link.Port().OpenPort(2));
  driver.calls.clear();
  // These numbers are refused before the driver is called: port 2 stays chosen and open, and the
  // log stays empty.
  for (std::uint8_t number : {0, 3, 4, 255}) {
    SCOPED_TRACE(int{number});
    EXPECT_FALSE(link.Port().OpenPort(number));
    EXPECT_EQ(link.Port().PortNumber(), 2);
    EXPECT_TRUE(driver.IsOpen(2));
  }
  EXPECT_TRUE(driver.calls.empty());
}

// Unlike a refused number, a failed open costs the old port: it is closed before the new one is
// tried, so no port is left and the number becomes 0.
TEST_F(SerialPortServiceTest, MissingPortLeavesNoPortAndNoBytes) {
  ASSERT_TRUE(link.Port().OpenPort(1));
  // `present` counts from zero, so index 1 is port 2.
  driver.present[1] = false;
  EXPECT_FALSE(link.Port().OpenPort(2));
  EXPECT_EQ(link.Port().PortNumber(), 0);
  EXPECT_FALSE(driver.IsOpen(1));  // the previous port was closed first
  EXPECT_EQ(ports.Entry(1), nullptr);
  driver.Deliver({1, 2, 3}, 1);
  std::uint8_t byte = 0;
  EXPECT_FALSE(link.Port().ReceiveByte(byte));
  link.Port().SendByte(0x41);
  EXPECT_TRUE(driver.wire.empty());
}

TEST_F(SerialPortServiceTest, CloseWithoutOpenPortDoesNothing) {
  link.Port().ClosePort();
  EXPECT_EQ(driver.calls, Calls{"close 0"});
  EXPECT_FALSE(driver.IsOpen(1) || driver.IsOpen(2));
}

// The number still names the last port after a close, whereas a failed open sets it to 0. A
// nonzero number is therefore no sign that a port is open.
TEST_F(SerialPortServiceTest, CloseKeepsThePortNumber) {
  ASSERT_TRUE(link.Port().OpenPort(2));
  link.Port().ClosePort();
  EXPECT_EQ(link.Port().PortNumber(), 2);
  EXPECT_FALSE(driver.IsOpen(2));
  EXPECT_EQ(ports.Entry(2), nullptr);
}

TEST_F(SerialPortServiceTest, ReceivedBytesWaitAndComeOutInOrder) {
  ASSERT_TRUE(link.Port().OpenPort(1));
  std::vector<std::uint8_t> sent(4100);
  // The pattern repeats only after 256 bytes, so a lost or swapped byte shows up in the comparison
  // with the first 4000 sent. The last 100 are the ones dropped.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i * 7);
  driver.Deliver(sent);
  std::vector<std::uint8_t> received;
  std::uint8_t byte = 0;
  while (link.Port().ReceiveByte(byte)) received.push_back(byte);
  // The receive queue holds 4000 bytes; the driver drops the rest.
  ASSERT_EQ(received.size(), 4000u);
  EXPECT_TRUE(std::equal(received.begin(), received.end(), sent.begin()));
}

TEST_F(SerialPortServiceTest, UnpluggedDeviceGivesNoBytes) {
  ASSERT_TRUE(link.Port().OpenPort(1));
  driver.Deliver({0x10, 0x11});
  // Two bytes are already queued at this point, and they too can no longer be read.
  driver.Unplug(1);
  std::uint8_t byte = 0;
  EXPECT_FALSE(link.Port().ReceiveByte(byte));
  EXPECT_FALSE(link.Display().PollDisplay());
  link.Port().SendByte(0xDF);
  EXPECT_TRUE(driver.wire.empty());
}

// Both links enter their ports in one table. The second takes its entry out again by closing, so
// CloseAll finds only port 1 and makes a single close call.
TEST_F(SerialPortServiceTest, ExitStepClosesWhatIsStillOpen) {
  PhoneLink second{services};
  second.Port().SetPortTable(&ports);
  ASSERT_TRUE(link.Port().OpenPort(1));
  ASSERT_TRUE(second.Port().OpenPort(2));
  second.Port().ClosePort();
  driver.calls.clear();
  ports.CloseAll(&driver);
  EXPECT_EQ(driver.calls, Calls{"close 1"});
  EXPECT_FALSE(driver.IsOpen(1));
  EXPECT_EQ(ports.Entry(1), nullptr);
}

TEST_F(SerialPortServiceTest, DestroyingTheLinkClosesItsPort) {
  {
    PhoneLink other{services};
    other.Port().SetPortTable(&ports);
    ASSERT_TRUE(other.Port().OpenPort(2));
  }
  EXPECT_FALSE(driver.IsOpen(2));
  EXPECT_EQ(ports.Entry(2), nullptr);
}

TEST(SerialPortServiceOnADevice, AFailedOpenKeepsTheDeviceAndTheReason) {
  WaitSources waits;
  TermiosSerialDriver serial(waits);
  serial.SetDevicePath(2, "/nonexistent/ttyUSB7");
  const Services services{.serial = &serial};
  PhoneLink link{services};
  EXPECT_FALSE(link.Port().OpenPort(2));
  EXPECT_EQ(link.Port().OpenFailure().path, "/nonexistent/ttyUSB7");
  EXPECT_EQ(link.Port().OpenFailure().error, ENOENT);
  // A refused port must also wipe the ENOENT left by the attempt on port 2.
  EXPECT_FALSE(link.Port().OpenPort(3));
  EXPECT_EQ(link.Port().OpenFailure().error, 0) << "a port the link does not open has no reason";
}

// The whole stack on a real device: the port service over the terminal
// driver and the real clock, a pseudo-terminal playing the telephone's line.
TEST(SerialPortServiceOnADevice, OpenSetsTheLineTalksAndCloseGivesTheSettingsBack) {
  int master = -1;
  int slave = -1;
  std::array<char, 64> name{};
  ASSERT_EQ(openpty(&master, &slave, name.data(), nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  cfsetispeed(&before, B9600);
  cfsetospeed(&before, B9600);
  // Apart from the two stop bits, these settings are the opposite of what the link needs, so the
  // checks below can tell a change from a value that was there already.
  before.c_cflag |= CSTOPB | CRTSCTS;
  before.c_iflag |= IXON | IXOFF;
  before.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
  // tcsetattr reports success even when it made only some of the changes, so the settings are read
  // back to get what the terminal really holds.
  ASSERT_EQ(tcgetattr(slave, &before), 0);

  WaitSources waits;
  MonotonicClock clock(waits);
  TermiosSerialDriver serial(waits, &clock);
  serial.SetDevicePath(1, name.data());
  const Services services{.serial = &serial, .clock = &clock};
  {
    PhoneLink link{services};
    ASSERT_TRUE(link.Port().OpenPort(1));
    termios line{};
    // Terminal settings belong to the device and not to a descriptor, so the test's own descriptor
    // shows what the driver set.
    ASSERT_EQ(tcgetattr(slave, &line), 0);
    EXPECT_EQ(cfgetospeed(&line), B600);
    EXPECT_EQ(cfgetispeed(&line), B600);
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CRTSCTS | CSTOPB),
              static_cast<tcflag_t>(CS8 | CSTOPB));
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);

    // The telephone shows "TEST INPUT" in answer to the test-mode command.
    const std::vector<std::uint8_t> display = {49,  105, 36, 104, 21, 103, 35, 102, 36, 101, 16,
                                               100, 25,  99, 30,  98, 32,  97, 37,  96, 36};
    ASSERT_EQ(write(master, display.data(), display.size()), static_cast<ssize_t>(display.size()));
    EXPECT_TRUE(link.Protocol().EnterTestMode());
    std::vector<std::uint8_t> command(8);
    pollfd watch{master, POLLIN, 0};
    ASSERT_EQ(poll(&watch, 1, 1000), 1);
    // read returns -1 on failure, which would turn into a huge size without the lower bound of 0.
    command.resize(static_cast<std::size_t>(
        std::max<ssize_t>(0, read(master, command.data(), command.size()))));
    EXPECT_EQ(command, (std::vector<std::uint8_t>{0xDF, 0xDF, 0xDF}));

    link.Port().ClosePort();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(cfgetospeed(&after), B9600);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);

    // The far side hangs up: nothing more arrives and waiting goes on.
    ASSERT_TRUE(link.Port().OpenPort(1));
    close(master);
    std::uint8_t byte = 0;
    EXPECT_FALSE(link.Port().ReceiveByte(byte));
    // The wait has to end by the clock even though the line has hung up.
    link.Protocol().WaitTicks(2);
    EXPECT_FALSE(link.Port().ReceiveByte(byte));
    link.Port().SendByte(0xBD);
  }
  close(slave);
}

}  // namespace
}  // namespace type7402
