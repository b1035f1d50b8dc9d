/*
 * Gives a path or remote port URL a value that can be compared to tell whether two names mean one
 * device. Remote URLs are resolved to a numeric address, everything else goes through stat, which
 * follows links.
 */
#include "platform/serial/device_identity.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <array>

#include "platform/base/remote_port_url.h"

namespace type7402 {

namespace {

// The first address the resolver gives for a remote port's host; nothing
// when the URL is malformed or the host unknown.
std::optional<DeviceIdentity> IdentifyRemotePort(const std::string& url) {
  const RemotePortParse parse = ParseRemotePort(url);
  if (!parse.address) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(parse.address->port);
  if (getaddrinfo(parse.address->host.c_str(), service.c_str(), &hints, &found) != 0) {
    return std::nullopt;
  }
  std::array<char, NI_MAXHOST> host{};
  // Must run before freeaddrinfo, since the address belongs to the resolver's list. The numeric
  // form makes two names of one host yield the same text.
  const int named = getnameinfo(found->ai_addr, found->ai_addrlen, host.data(), host.size(),
                                nullptr, 0, NI_NUMERICHOST);
  freeaddrinfo(found);
  if (named != 0) return std::nullopt;
  DeviceIdentity identity;
  identity.remote = std::string(host.data()) + " " + service;
  return identity;
}

}  // namespace

std::optional<DeviceIdentity> IdentifyDevice(const std::string& path) {
  if (IsRemotePort(path)) return IdentifyRemotePort(path);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    // The inode is left 0 because separate nodes with the same device number reach the same device
    // and must compare equal.
    return DeviceIdentity{true, static_cast<std::uint64_t>(info.st_rdev), 0, {}};
  }
  return DeviceIdentity{
      false, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), {}};
}

}  // namespace type7402
