#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace type7402 {

// What a path stands for once every link is followed: a device by its
// device number, anything else by its file system and inode, so two names
// of one device (a by-id link and /dev/ttyUSB0) compare equal. A remote
// port (rfc2217://HOST:PORT) stands for its server's address and port as
// the resolver gives them, so two names of one server compare equal.
struct DeviceIdentity {
  bool device = false;
  std::uint64_t number = 0;  // st_rdev of a device, st_dev otherwise
  std::uint64_t inode = 0;   // 0 for a device
  std::string remote;        // "ADDRESS PORT" of a remote port, numeric; empty otherwise

  friend bool operator==(const DeviceIdentity&, const DeviceIdentity&) = default;
};

// Nothing when the path does not lead to anything.
std::optional<DeviceIdentity> IdentifyDevice(const std::string& path);

}  // namespace type7402
