#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/serial/user_groups.h"

namespace type7402 {

// Where the scan looks: the device directory and the sysfs mount. Tests point
// them at a fake tree; the paths printed always read /dev/... as the
// technician types them.
struct SystemRoots {
  std::string dev = "/dev";
  std::string sys = "/sys";
  std::string proc = "/proc";
  std::string lock = "/run/lock";
};

// One serial device found on the system.
struct SerialPortInfo {
  std::string name;      // ttyUSB0
  std::string path;      // /dev/ttyUSB0
  std::string byIdPath;  // /dev/serial/by-id/..., empty without one
  std::string driver;    // the sysfs driver, for ttyS the UART type; empty when unknown
  std::string usb;       // "0403:6001 FT232R USB UART", empty when not on USB
  bool accessible = false;
  std::string groupName;   // the device's group
  std::string ownerName;   // the device's owner
  std::uint32_t mode = 0;  // the node's permission bits
};

// Whether the running user may open the device read/write; access(2) by
// default.
using AccessCheck = std::function<bool(const std::string& path)>;

// The serial devices that exist: ttyUSB*, ttyACM*, and ttyS* whose UART type
// is not 0 (the kernel makes ttyS nodes for ports that have no hardware).
// Ordered by kind, then by number.
std::vector<SerialPortInfo> ListSerialPorts(
    const SystemRoots& roots, const AccessCheck& canOpen = {},
    const std::function<std::string(std::uint32_t)>& groupName = SystemGroupName,
    const std::function<std::string(std::uint32_t)>& ownerName = SystemUserName);

// The --list-ports output: a header line, then one tab-separated line per
// device (path, by-id path or "-", driver or "-", USB id and product or "-",
// its access: "rw", "no access (group NAME)" where joining the group lets
// the user in, else "no access (NAME only)" with the one user who may open
// it), or one sentence when none was found.
std::string FormatSerialPortList(const std::vector<SerialPortInfo>& ports);

}  // namespace type7402
