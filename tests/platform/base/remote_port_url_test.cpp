// rfc2217:// URLs as the technician writes them: host and port taken
// apart, malformed ones refused with what is wrong, ranges expanded.
#include "platform/base/remote_port_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace type7402 {
namespace {

// Parsing, refusing and showing must agree on every row: a refusal quotes the whole URL before or
// within its reason, so the technician sees which entry is meant.
TEST(RemotePortUrlTest, ParsesHostAndPortOrSaysWhatIsWrong) {
  struct Case {
    std::string url;
    std::string host;  // empty when refused
    unsigned port;
    std::string shown;  // the host and port shown, or the refusal
  };
  // Ports run from 1 to 65535. The value 99999999999 does not fit in 32 bits, and it must still be
  // refused as out of range instead of wrapping round or passing for something that is no number.
  const Case cases[] = {
      {"rfc2217://bench2:7001", "bench2", 7001, "bench2:7001"},
      {"RFC2217://10.0.0.5:1", "10.0.0.5", 1, "10.0.0.5:1"},
      {"rfc2217://[::1]:65535", "::1", 65535, "[::1]:65535"},
      {"rfc2217://[fe80::1%eth0]:7001", "fe80::1%eth0", 7001, "[fe80::1%eth0]:7001"},
      {"rfc2217://bench2", "", 0, "rfc2217://bench2 names no port: rfc2217://HOST:PORT"},
      {"rfc2217://bench2:", "", 0, "rfc2217://bench2: names no port: rfc2217://HOST:PORT"},
      {"rfc2217://:7001", "", 0, "rfc2217://:7001 names no host: rfc2217://HOST:PORT"},
      {"rfc2217://", "", 0, "rfc2217:// names no host: rfc2217://HOST:PORT"},
      {"rfc2217://[]:7001", "", 0, "rfc2217://[]:7001 names no host: rfc2217://HOST:PORT"},
      {"rfc2217://bench2:0", "", 0, "rfc2217://bench2:0: the port 0 is not in 1-65535"},
      {"rfc2217://bench2:65536", "", 0, "rfc2217://bench2:65536: the port 65536 is not in 1-65535"},
      {"rfc2217://bench2:99999999999", "", 0,
       "rfc2217://bench2:99999999999: the port 99999999999 is not in 1-65535"},
      {"rfc2217://bench2:70a", "", 0, "rfc2217://bench2:70a: the port 70a is not a number"},
      {"rfc2217://bench2:+70", "", 0, "rfc2217://bench2:+70: the port +70 is not a number"},
      {"rfc2217://bench2:7001/x", "", 0,
       "rfc2217://bench2:7001/x: the port 7001/x is not a number"},
      {"rfc2217://bench2:7001-7002", "", 0,
       "rfc2217://bench2:7001-7002: the port 7001-7002 is not a number"},
      {"rfc2217://::1:7001", "", 0,
       "rfc2217://::1:7001: an IPv6 address goes in brackets: rfc2217://[ADDR]:PORT"},
      {"rfc2217://[::1:7001", "", 0, "rfc2217://[::1:7001: the [ of an address is not closed"},
      {"rfc2217://[::1]7001", "", 0, "rfc2217://[::1]7001: a colon and the port must follow the ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The scheme alone decides, in either letter case. A malformed URL therefore still counts as
    // remote and earns a refusal, and is not taken for the name of a local device.
    EXPECT_TRUE(IsRemotePort(c.url));
    const RemotePortParse parse = ParseRemotePort(c.url);
    const std::optional<std::string> refusal = RemotePortRefusal(c.url);
    // The early continue keeps the checks further down from reading an address that a refused
    // parse does not hold.
    if (c.host.empty()) {
      EXPECT_FALSE(parse.address);
      EXPECT_EQ(parse.refusal, c.shown);
      EXPECT_EQ(refusal, c.shown);
      continue;
    }
    ASSERT_TRUE(parse.address);
    EXPECT_EQ(parse.address->host, c.host);
    EXPECT_EQ(parse.address->port, c.port);
    // Brackets are dropped from the host and put back for showing: [::1]:65535 parses to ::1 and
    // 65535, and HostPort gives [::1]:65535 again.
    EXPECT_EQ(parse.address->HostPort(), c.shown);
    EXPECT_EQ(PortShownAs(c.url), c.shown);
    EXPECT_FALSE(refusal);
  }
}

TEST(RemotePortUrlTest, LocalDevicesAreNotUrls) {
  // The last two names come close: one lacks the second slash, the other has the scheme in the
  // middle instead of at the start.
  for (const std::string device : {"/dev/ttyUSB0", "ttyS0", "rfc2217:/x", "/tmp/rfc2217://x:1"}) {
    SCOPED_TRACE(device);
    EXPECT_FALSE(IsRemotePort(device));
    // No refusal does not mean a valid URL: a local device gives none either, so IsRemotePort has
    // to be asked as well.
    EXPECT_FALSE(RemotePortRefusal(device));
    EXPECT_EQ(PortShownAs(device), device);
  }
}

TEST(RemotePortUrlTest, ARangeStandsForOnePortEach) {
  struct Case {
    std::string entry;
    std::vector<std::string> devices;
    std::string refusal;
  };
  // Both ends of a range count: 7001-7003 gives three devices, 7001-7001 gives one. So 1-256 is
  // the longest range accepted from port 1, and 1-257 is one port too many.
  const Case cases[] = {
      {"/dev/ttyUSB0", {"/dev/ttyUSB0"}, ""},
      {"rfc2217://bench2:7001", {"rfc2217://bench2:7001"}, ""},
      {"rfc2217://bench2:7001-7003",
       {"rfc2217://bench2:7001", "rfc2217://bench2:7002", "rfc2217://bench2:7003"},
       ""},
      {"rfc2217://[::1]:9-10", {"rfc2217://[::1]:9", "rfc2217://[::1]:10"}, ""},
      {"rfc2217://bench2:7001-7001", {"rfc2217://bench2:7001"}, ""},
      {"rfc2217://bench2:7064-7001",
       {},
       "rfc2217://bench2:7064-7001: the range of ports runs backwards"},
      {"rfc2217://bench2:7001-", {}, "rfc2217://bench2:7001- names no port: rfc2217://HOST:PORT"},
      {"rfc2217://bench2:7001-x", {}, "rfc2217://bench2:7001-x: the port x is not a number"},
      {"rfc2217://bench2:1-257",
       {},
       "rfc2217://bench2:1-257: a range stands for at most 256 ports"},
      {"rfc2217://bench2:1-256", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The entry put in first shows that expansion appends, and that a refused range leaves the
    // vector as it was.
    std::vector<std::string> devices{"before"};
    const std::optional<std::string> refusal = ExpandPortEntry(c.entry, devices);
    EXPECT_EQ(refusal.value_or(""), c.refusal);
    // A row with neither refusal nor devices is the 256-port range, checked by its size and last
    // name: "before" and 256 devices make 257.
    if (c.refusal.empty() && c.devices.empty()) {
      EXPECT_EQ(devices.size(), 257U);
      EXPECT_EQ(devices.back(), "rfc2217://bench2:256");
      continue;
    }
    std::vector<std::string> expected{"before"};
    expected.insert(expected.end(), c.devices.begin(), c.devices.end());
    EXPECT_EQ(devices, expected);
  }
}

}  // namespace
}  // namespace type7402
