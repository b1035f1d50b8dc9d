#include "platform/serial/serial_by_id.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace type7402 {

namespace fs = std::filesystem;

std::vector<std::string> SerialByIdEntries(const SystemRoots& roots) {
  std::vector<std::string> entries;
  std::error_code error;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(roots.dev) / "serial/by-id", error)) {
    entries.push_back(std::string(kSerialByIdDirectory) + entry.path().filename().string());
  }
  std::ranges::sort(entries);
  return entries;
}

std::string ByIdLinkOf(const SystemRoots& roots, const std::string& device) {
  if (device.starts_with(kSerialByIdDirectory)) return device;
  const std::string name = fs::path(device).filename().string();
  for (const std::string& entry : SerialByIdEntries(roots)) {
    std::error_code error;
    const fs::path link = fs::path(roots.dev) / "serial/by-id" / fs::path(entry).filename();
    const fs::path target = fs::read_symlink(link, error);
    if (!error && target.filename() == name) return entry;
  }
  return {};
}

}  // namespace type7402
