#include "platform/serial/serial_port_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/serial/fake_system_tree.h"

namespace type7402 {
namespace {

std::string GroupNamed(std::uint32_t) { return "dialout"; }

TEST(SerialPortList, ListsTheSerialDevicesOfAFakeTree) {
  FakeSystemTree tree;
  // Two ttyS nodes, only one with a UART behind it.
  tree.AddTty("ttyS0", "platform/serial8250/tty/ttyS0", "serial8250");
  tree.Write("sys/class/tty/ttyS0/type", "4\n");
  tree.AddTty("ttyS1", "platform/serial8250/tty/ttyS1", "serial8250");
  tree.Write("sys/class/tty/ttyS1/type", "0\n");
  // A USB adapter: the tty's device is the interface's port, the USB device
  // with idVendor and idProduct two levels further up.
  tree.AddTty("ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
  tree.Write("sys/devices/pci0000:00/usb1/1-1/idVendor", "0403\n");
  tree.Write("sys/devices/pci0000:00/usb1/1-1/idProduct", "6001\n");
  tree.Write("sys/devices/pci0000:00/usb1/1-1/product", "FT232R USB UART\n");
  tree.Link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2-if00-port0", "../../ttyUSB0");
  // A modem without a product string and without a by-id link; ttyUSB10
  // sorts after ttyUSB2, not before it.
  tree.AddTty("ttyACM0", "pci0000:00/usb1/1-2/1-2:1.0", "cdc_acm");
  tree.Write("sys/devices/pci0000:00/usb1/1-2/idVendor", "2341\n");
  tree.Write("sys/devices/pci0000:00/usb1/1-2/idProduct", "0043\n");
  tree.AddTty("ttyUSB10", "pci0000:00/usb1/1-3/1-3:1.0/ttyUSB10", "pl2303");
  tree.AddTty("ttyUSB2", "pci0000:00/usb1/1-4/1-4:1.0/ttyUSB2", "");
  // Not serial devices of the kinds listed.
  tree.Write("dev/tty0", "");
  tree.Write("dev/ttyUSBx", "");
  tree.Write("dev/ttySx1", "");
  std::filesystem::permissions(tree.Path("dev/ttyACM0"), std::filesystem::perms(0660));

  const auto ports = ListSerialPorts(
      tree.Roots(), [](const std::string& path) { return !path.ends_with("ttyACM0"); }, GroupNamed);
  EXPECT_EQ(FormatSerialPortList(ports),
            "device\tby-id\tdriver\tusb\taccess\n"
            "/dev/ttyS0\t-\t16550A\t-\trw\n"
            "/dev/ttyUSB0\t/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2-if00-port0\tftdi_sio\t"
            "0403:6001 FT232R USB UART\trw\n"
            "/dev/ttyUSB2\t-\t-\t-\trw\n"
            "/dev/ttyUSB10\t-\tpl2303\t-\trw\n"
            "/dev/ttyACM0\t-\tcdc_acm\t2341:0043\tno access (group dialout)\n");
}

TEST(SerialPortList, NothingFoundIsOneSentence) {
  FakeSystemTree tree;
  tree.AddTty("ttyS0", "platform/serial8250/tty/ttyS0", "serial8250");
  tree.Write("sys/class/tty/ttyS0/type", "0\n");
  const auto ports = ListSerialPorts(tree.Roots());
  EXPECT_TRUE(ports.empty());
  EXPECT_EQ(FormatSerialPortList(ports),
            "No serial device found (looked for /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM*).\n");
}

TEST(SerialPortList, ReadWriteAccessGroupOwnerAndModeComeFromTheNodeItself) {
  FakeSystemTree tree;
  tree.AddTty("ttyUSB0", "usb/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
  std::filesystem::permissions(tree.Path("dev/ttyUSB0"), std::filesystem::perms(0620));
  const auto ports = ListSerialPorts(tree.Roots());
  ASSERT_EQ(ports.size(), 1u);
  // The test made the node, so it may open it; its group and owner are the test's own.
  EXPECT_TRUE(ports[0].accessible);
  EXPECT_EQ(ports[0].groupName, SystemGroupName(static_cast<std::uint32_t>(getegid())));
  EXPECT_EQ(ports[0].ownerName, SystemUserName(static_cast<std::uint32_t>(geteuid())));
  EXPECT_EQ(ports[0].mode, 0620u);
}

// Only a group that may read and write, and is not root's, is worth joining.
TEST(SerialPortList, ADeviceClosedToItsGroupNamesWhoMayOpenIt) {
  const struct {
    const char* name;
    std::uint32_t mode;
    const char* group;
    const char* owner;
    const char* access;
  } cases[] = {
      {"crw-rw---- root dialout", 0660, "dialout", "root", "no access (group dialout)"},
      {"crw------- root root", 0600, "root", "root", "no access (root only)"},
      {"crw-rw---- root root", 0660, "root", "root", "no access (root only)"},
      {"crw-r----- tech dialout", 0640, "dialout", "tech", "no access (tech only)"},
      {"cr--rw---- tech dialout", 0460, "dialout", "tech", "no access (group dialout)"},
      {"c---rw---- tech root", 0060, "root", "tech", "no access (root only)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SerialPortInfo port;
    port.path = "/dev/ttyUSB0";
    port.mode = c.mode;
    port.groupName = c.group;
    port.ownerName = c.owner;
    EXPECT_EQ(FormatSerialPortList({port}),
              "device\tby-id\tdriver\tusb\taccess\n"
              "/dev/ttyUSB0\t-\t-\t-\t" +
                  std::string(c.access) + "\n");
  }
}

}  // namespace
}  // namespace type7402
