#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/serial_port_list.h"
#include "platform/serial/user_groups.h"

namespace type7402 {

// Why a serial device would not open, in the technician's terms: the
// C-locale text of the errno, and hints at what to do about it.
struct PortDiagnosis {
  std::string reason;              // "Permission denied"
  std::vector<std::string> hints;  // each without the "type7402: hint: " prefix
};

// A process that holds a device.
struct PortHolder {
  std::int64_t pid = 0;
  std::string command;  // its command name, empty when not visible
};

// The process holding `device`: its flock in /proc/locks, else an open
// descriptor under /proc/PID/fd (visible for the user's own processes),
// else a UUCP lock file LCK..NAME in the lock directory whose process is
// alive.
std::optional<PortHolder> FindPortHolder(const std::string& device, const SystemRoots& roots);

// Diagnoses the failed open of `device` with system error `error`. A device
// that does not exist lists the devices present as `optionName=PATH`
// options, so "--com1" gives "--com1=/dev/serial/by-id/...".
PortDiagnosis DiagnosePortFailure(const std::string& device, int error, std::string_view optionName,
                                  const SystemRoots& roots, const UserGroups& user);

// The hint lines, "type7402: hint: ..." each ending in a newline.
std::string FormatHints(const PortDiagnosis& diagnosis);

// The block stderr gets for a port whose open failed: the reason line
// "type7402: COM1 /dev/ttyUSB0: Permission denied" (without a label,
// "type7402: /dev/ttyUSB0: ..."), then the hint lines.
std::string FormatPortFailure(std::string_view label, std::string_view device,
                              const PortDiagnosis& diagnosis);

}  // namespace type7402
