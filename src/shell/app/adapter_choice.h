#pragma once

#include <optional>
#include <string>

#include "phone/memory/settings.h"
#include "platform/serial/serial_port_list.h"

namespace type7402 {

// The device COM1 stands for when neither --com1 nor the configuration
// named one: the one USB serial adapter present (exactly one entry in
// /dev/serial/by-id), by its by-id path; nothing with none or several, so
// that COM1 stays on its default.
std::optional<std::string> OnlyAdapter(const Settings& settings, const SystemRoots& roots);

}  // namespace type7402
