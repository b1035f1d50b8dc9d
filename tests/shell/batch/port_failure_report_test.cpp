/*
 * Checks the text printed for ports that could not be opened, using a stub driver that holds one
 * stored result each for ports 1 and 2. The report reads these results, takes its hints from a
 * fake device tree and fetches the user's groups through a callback. The test changes the stored
 * results between calls, from no failure, through a path without an error, to two real errors.
 */
#include "shell/batch/port_failure_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "platform/serial/fake_system_tree.h"

namespace type7402 {
namespace {

// A driver that only remembers why each port last failed to open.
class FailedOpens final : public SerialDriver {
 public:
  std::uint8_t DriverOpen(std::uint8_t, std::uint16_t, std::uint16_t, std::uint8_t, std::uint16_t,
                          std::span<std::uint8_t>) override {
    return kDriverDone;
  }
  std::uint8_t DriverPortInfo(std::uint8_t, const std::uint16_t**) override { return kDriverDone; }
  std::uint8_t DriverSetParam(std::uint8_t, std::uint8_t, std::uint8_t) override {
    return kDriverDone;
  }
  std::uint8_t DriverSend(std::uint8_t, std::uint8_t) override { return kDriverDone; }
  std::uint8_t DriverReceive(std::uint8_t, std::uint8_t&) override { return kDriverNoByte; }
  std::uint8_t DriverClose(std::uint8_t) override { return kDriverDone; }
  CallResult OpenFailure(std::uint8_t port) const override {
    return port == 1 ? com1 : port == 2 ? com2 : CallResult{};
  }

  CallResult com1;
  CallResult com2;
};

TEST(PortFailureReport, OneBlockPerPortWhoseLastOpenFailedWithAReason) {
  FakeSystemTree tree;
  tree.AddTty("ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
  const std::string file = tree.Path("notes.txt");
  std::ofstream(file) << "x";
  int asked = 0;
  // The count shows that the groups are fetched once, even for two failed ports.
  const auto user = [&asked] {
    ++asked;
    return UserGroups{};
  };

  FailedOpens driver;
  EXPECT_EQ(PortFailureReport(driver, tree.Roots(), user), "");
  driver.com1 =
      CallResult::PathOnly("/dev/ttyS0");  // refused by the driver itself: nothing to explain
  EXPECT_EQ(PortFailureReport(driver, tree.Roots(), user), "");
  EXPECT_EQ(asked, 0) << "the user's groups are looked up only for a failure";

  // The file exists, so ENOTTY leads to the hint that it is no serial device. For the path that
  // does not exist, the hint lists the tree's ttyUSB0, written as the option of the port that
  // failed.
  driver.com1 = CallResult::Failed(ENOTTY, file);
  driver.com2 = CallResult::Failed(ENOENT, "/dev/ttyUSB7");
  const std::string expected =
      "type7402: COM1 " + file + ": Inappropriate ioctl for device\n" + "type7402: hint: " + file +
      " is not a serial device\n" + "type7402: COM2 /dev/ttyUSB7: No such file or directory\n" +
      "type7402: hint: serial devices present:\n" + "type7402: hint:   --com2=/dev/ttyUSB0\n";
  EXPECT_EQ(PortFailureReport(driver, tree.Roots(), user), expected);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace type7402
