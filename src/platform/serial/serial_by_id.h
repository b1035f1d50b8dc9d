#pragma once

#include <string>
#include <vector>

#include "platform/serial/serial_port_list.h"

namespace type7402 {

inline constexpr std::string_view kSerialByIdDirectory = "/dev/serial/by-id/";

// The links udev makes for each USB serial adapter, as the technician types
// them ("/dev/serial/by-id/usb-..."), sorted by name.
std::vector<std::string> SerialByIdEntries(const SystemRoots& roots);

// The by-id link that stands for `device`: the device itself when it is one,
// else the first link (by name) that leads to a device of its name; empty
// when none does.
std::string ByIdLinkOf(const SystemRoots& roots, const std::string& device);

}  // namespace type7402
