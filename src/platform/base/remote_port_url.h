#pragma once

// Serial ports on other machines, named as rfc2217://HOST:PORT (an IPv6
// address in brackets: rfc2217://[ADDR]:PORT). Where ports are listed, a
// range rfc2217://HOST:FIRST-LAST stands for one port each.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace type7402 {

inline constexpr std::string_view kRemotePortScheme = "rfc2217://";
// The most ports one range may stand for.
inline constexpr unsigned kMostPortsInRange = 256;

struct RemotePortAddress {
  std::string host;  // a name or an address, without brackets
  std::uint16_t port = 0;

  // "HOST:PORT", an IPv6 address in brackets: what the technician sees.
  std::string HostPort() const;
  friend bool operator==(const RemotePortAddress&, const RemotePortAddress&) = default;
};

// Whether `device` names a remote port (begins with the scheme) rather than
// a local device path. A malformed URL is still a remote port.
bool IsRemotePort(std::string_view device);

// The host and port of a remote port's URL, or why it is malformed (the
// refusal names the URL).
struct RemotePortParse {
  std::optional<RemotePortAddress> address;
  std::string refusal;
};
RemotePortParse ParseRemotePort(std::string_view url);

// Why `device` cannot name a port; nothing for a local path or a
// well-formed URL.
std::optional<std::string> RemotePortRefusal(std::string_view device);

// Appends the ports `entry` stands for to `devices`: a local path or a URL
// itself, a URL with a range one URL per port. The refusal when a URL is
// malformed.
std::optional<std::string> ExpandPortEntry(std::string_view entry,
                                           std::vector<std::string>& devices);

// The URL shown as the technician knows the port: "HOST:PORT" for a remote
// port, the device itself otherwise.
std::string PortShownAs(std::string_view device);

}  // namespace type7402
