#include "platform/serial/device_identity.h"

#include <sys/stat.h>

namespace type7402 {

std::optional<DeviceIdentity> IdentifyDevice(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    return DeviceIdentity{true, static_cast<std::uint64_t>(info.st_rdev), 0};
  }
  return DeviceIdentity{false, static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace type7402
