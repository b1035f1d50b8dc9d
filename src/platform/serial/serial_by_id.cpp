/*
 * Lists the serial/by-id names under the device root and maps a device path back to the entry
 * whose link leads to it.
 */
#include "platform/serial/serial_by_id.h"

#include <algorithm>

#include "platform/files/path_names.h"

namespace type7402 {

std::vector<std::string> SerialByIdEntries(const SystemRoots& roots) {
  std::vector<std::string> entries;
  for (const std::string& name : DirectoryNames(JoinPath(roots.dev, "serial/by-id"))) {
    entries.push_back(std::string(kSerialByIdDirectory) + name);
  }
  // Also settles which link ByIdLinkOf returns when several lead to one device: the first in sort
  // order.
  std::ranges::sort(entries);
  return entries;
}

std::string ByIdLinkOf(const SystemRoots& roots, const std::string& device) {
  if (device.starts_with(kSerialByIdDirectory)) return device;
  const std::string name = FileName(device);
  for (const std::string& entry : SerialByIdEntries(roots)) {
    const std::optional<std::string> target =
        LinkTarget(JoinPath(JoinPath(roots.dev, "serial/by-id"), FileName(entry)));
    // Only last components are compared, so a target ../../ttyUSB0 matches /dev/ttyUSB0.
    if (target && FileName(*target) == name) return entry;
  }
  return {};
}

}  // namespace type7402
