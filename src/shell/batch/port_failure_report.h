#pragma once

#include <functional>
#include <string>

#include "platform/serial/serial_port_list.h"
#include "platform/serial/user_groups.h"
#include "platform/serial_driver.h"

namespace type7402 {

// What standard error gets at exit for COM1 and COM2 when the last open of
// the port failed with a system error: one block each, the reason line
// "type7402: COM1 /dev/ttyUSB0: Permission denied" and its hints. `user`
// is asked only when there is a failure to explain.
std::string PortFailureReport(const SerialDriver& driver, const SystemRoots& roots,
                              const std::function<UserGroups()>& user);

}  // namespace type7402
