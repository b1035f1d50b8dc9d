#include "platform/base/remote_port_url.h"

#include <charconv>

namespace type7402 {
namespace {

constexpr unsigned kHighestPort = 65535;

bool SchemeMatches(std::string_view device) {
  if (device.size() < kRemotePortScheme.size()) return false;
  for (std::size_t i = 0; i < kRemotePortScheme.size(); ++i) {
    const char c = device[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kRemotePortScheme[i]) return false;
  }
  return true;
}

// A port number: digits only, 1..65535; the refusal otherwise.
std::optional<std::string> PortNumber(std::string_view url, std::string_view text,
                                      unsigned& number) {
  if (text.empty()) return std::string(url) + " names no port: rfc2217://HOST:PORT";
  const char* const end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, number);
  const bool digitsOnly = text.find_first_not_of("0123456789") == std::string_view::npos;
  if (!digitsOnly || rest != end) {
    return std::string(url) + ": the port " + std::string(text) + " is not a number";
  }
  if (error != std::errc{} || number == 0 || number > kHighestPort) {
    return std::string(url) + ": the port " + std::string(text) + " is not in 1-65535";
  }
  return std::nullopt;
}

// The host of an authority "HOST:PORT-PART" and the text after its colon.
std::optional<std::string> SplitAuthority(std::string_view url, std::string_view authority,
                                          std::string& host, std::string_view& portPart) {
  std::size_t colon = 0;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos)
      return std::string(url) + ": the [ of an address is not closed";
    host = std::string(authority.substr(1, close - 1));
    if (close + 1 < authority.size() && authority[close + 1] != ':') {
      return std::string(url) + ": a colon and the port must follow the ]";
    }
    colon = close + 1;
  } else {
    colon = authority.rfind(':');
    host = std::string(authority.substr(0, std::min(colon, authority.size())));
    if (host.find(':') != std::string::npos) {
      return std::string(url) + ": an IPv6 address goes in brackets: rfc2217://[ADDR]:PORT";
    }
  }
  if (host.empty()) return std::string(url) + " names no host: rfc2217://HOST:PORT";
  if (colon >= authority.size()) return std::string(url) + " names no port: rfc2217://HOST:PORT";
  portPart = authority.substr(colon + 1);
  return std::nullopt;
}

}  // namespace

std::string RemotePortAddress::HostPort() const {
  const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return shownHost + ":" + std::to_string(port);
}

bool IsRemotePort(std::string_view device) { return SchemeMatches(device); }

RemotePortParse ParseRemotePort(std::string_view url) {
  RemotePortParse parse;
  if (!IsRemotePort(url)) {
    parse.refusal = std::string(url) + " is not an rfc2217:// URL";
    return parse;
  }
  std::string host;
  std::string_view portPart;
  if (auto refusal = SplitAuthority(url, url.substr(kRemotePortScheme.size()), host, portPart)) {
    parse.refusal = std::move(*refusal);
    return parse;
  }
  unsigned number = 0;
  if (auto refusal = PortNumber(url, portPart, number)) {
    parse.refusal = std::move(*refusal);
    return parse;
  }
  parse.address = RemotePortAddress{std::move(host), static_cast<std::uint16_t>(number)};
  return parse;
}

std::optional<std::string> RemotePortRefusal(std::string_view device) {
  if (!IsRemotePort(device)) return std::nullopt;
  RemotePortParse parse = ParseRemotePort(device);
  if (parse.address) return std::nullopt;
  return std::move(parse.refusal);
}

std::optional<std::string> ExpandPortEntry(std::string_view entry,
                                           std::vector<std::string>& devices) {
  if (!IsRemotePort(entry)) {
    devices.emplace_back(entry);
    return std::nullopt;
  }
  std::string host;
  std::string_view portPart;
  if (auto refusal =
          SplitAuthority(entry, entry.substr(kRemotePortScheme.size()), host, portPart)) {
    return refusal;
  }
  const std::size_t dash = portPart.find('-');
  unsigned first = 0;
  if (auto refusal = PortNumber(entry, portPart.substr(0, dash), first)) return refusal;
  unsigned last = first;
  if (dash != std::string_view::npos) {
    if (auto refusal = PortNumber(entry, portPart.substr(dash + 1), last)) return refusal;
    if (last < first) {
      return std::string(entry) + ": the range of ports runs backwards";
    }
    if (last - first + 1 > kMostPortsInRange) {
      return std::string(entry) + ": a range stands for at most " +
             std::to_string(kMostPortsInRange) + " ports";
    }
  }
  const std::string prefix = std::string(entry.substr(0, entry.size() - portPart.size()));
  for (unsigned port = first; port <= last; ++port)
    devices.push_back(prefix + std::to_string(port));
  return std::nullopt;
}

std::string PortShownAs(std::string_view device) {
  const RemotePortParse parse = IsRemotePort(device) ? ParseRemotePort(device) : RemotePortParse{};
  return parse.address ? parse.address->HostPort() : std::string(device);
}

}  // namespace type7402
