/*
 * Finds the system's serial devices and prints them as a table. ListSerialPorts reads udev's by-id
 * links once, then walks the device directory: SerialKind picks the names, sysfs gives the driver
 * and USB identity, and stat gives owner, group and mode. The records hold these texts as they
 * were read; escaping is left to FormatSerialPortList and its helper Access. Reading goes through
 * the given roots, while the paths reported are built on a fixed "/dev/". Nothing is kept between
 * calls.
 */
#include "platform/serial/serial_port_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <string_view>

#include "platform/base/outside_text.h"
#include "platform/files/path_names.h"
#include "platform/files/regular_file.h"

namespace type7402 {
namespace {

// The position counts: it is the sort order of the list, and index 0 is taken for ttyS in Driver
// and ListSerialPorts.
constexpr std::array<std::string_view, 3> kPrefixes = {"ttyS", "ttyUSB", "ttyACM"};

// The kernel's UART type numbers, as /sys/class/tty/ttySN/type gives them.
constexpr std::array<std::string_view, 16> kUartTypes = {
    "unknown", "8250",     "16450",  "16550", "16550A", "Cirrus", "16650",    "16650V2",
    "16750",   "Startech", "16C950", "16654", "16850",  "RSA",    "NS16550A", "XScale"};

// The device's kind (index into kPrefixes) and number, when its name is one
// of the serial kinds followed by digits only.
std::optional<std::pair<std::size_t, unsigned long>> SerialKind(std::string_view name) {
  // Longest prefix first would matter only for prefixes of each other; none is.
  for (std::size_t kind = 0; kind < kPrefixes.size(); ++kind) {
    const std::string_view prefix = kPrefixes[kind];
    if (!name.starts_with(prefix)) continue;
    const std::string_view digits = name.substr(prefix.size());
    // Six digits at most keep std::stoul below from overflowing and throwing. "ttyUSB12" gives {1,
    // 12}; "ttyS" and "ttyS0a" give nothing.
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    return std::pair{kind, std::stoul(std::string(digits))};
  }
  return std::nullopt;
}

// Empty optional when the file can't be read or has no content; a file holding just a newline
// gives an empty string instead, so callers that care test for both. Without a newline the whole
// content is the line.
std::optional<std::string> FirstLine(const std::string& file) {
  const WholeFile read = ReadWholeFile(file);
  if (!read.failure.Ok() || read.content.empty()) return std::nullopt;
  std::string line = read.content.substr(0, read.content.find('\n'));
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// "4" gives "16550A"; "16" is past the table and gives "uart type 16". Text that std::stoul
// rejects comes back unchanged.
std::string UartType(const std::string& text) {
  unsigned long type = 0;
  try {
    type = std::stoul(text);
  } catch (...) {
    return text;
  }
  return type < kUartTypes.size() ? std::string(kUartTypes[type]) : "uart type " + text;
}

// The device names that udev's by-id links point at, each with its link.
std::map<std::string, std::string> ByIdLinks(const SystemRoots& roots) {
  std::map<std::string, std::string> links;
  const std::string directory = JoinPath(roots.dev, "serial/by-id");
  for (const std::string& entry : DirectoryNames(directory)) {
    const std::optional<std::string> target = LinkTarget(JoinPath(directory, entry));
    if (!target) continue;
    // Only the last part of the target is the key, so "../../ttyUSB0" is found under "ttyUSB0",
    // the form in which the device directory lists it.
    const std::string name = FileName(*target);
    const std::string link = "/dev/serial/by-id/" + entry;
    // Several links to one device: the first by name, so the output is stable.
    auto [it, inserted] = links.emplace(name, link);
    // emplace leaves an entry that is already there alone, so the smaller link is put in by hand;
    // the result does not hang on the order of DirectoryNames.
    if (!inserted && link < it->second) it->second = link;
  }
  return links;
}

// Climbs from the device towards the sysfs root and takes the nearest directory that has both id
// files, since a tty's own directory lies below that of its USB device. Empty when the climb ends
// without one.
std::string UsbIdentity(const std::string& device, const std::string& sysRoot) {
  // The sysfs entry is reached through symbolic links; climbing its unresolved path would pass
  // through class/tty instead of the parent devices. The root is resolved too, so that the two
  // compare equal as text.
  const std::optional<std::string> canonical = CanonicalPath(device);
  const std::optional<std::string> root = CanonicalPath(sysRoot);
  if (!canonical || !root) return {};
  for (std::string dir = *canonical; dir != "/" && dir != *root; dir = ParentPath(dir)) {
    const std::optional<std::string> vendor = FirstLine(JoinPath(dir, "idVendor"));
    const std::optional<std::string> product = FirstLine(JoinPath(dir, "idProduct"));
    if (!vendor || !product) continue;
    std::string identity = *vendor + ":" + *product;
    // The product name is optional: without it the identity is the bare "0403:6001".
    if (const std::optional<std::string> name = FirstLine(JoinPath(dir, "product"));
        name && !name->empty())
      identity += " " + *name;
    return identity;
  }
  return {};
}

// For ttyS the UART type says more than the driver's name and comes first; the driver link serves
// when the type can't be read.
std::string Driver(std::size_t kind, const std::string& classDir) {
  if (kind == 0) {
    const std::optional<std::string> type = FirstLine(JoinPath(classDir, "type"));
    if (type) return UartType(*type);
  }
  const std::optional<std::string> driver = LinkTarget(JoinPath(classDir, "device/driver"));
  return driver ? FileName(*driver) : std::string();
}

// access(2) judges by the real user and group and does not open the device, so its modem lines are
// left as they are.
bool CanOpenReadWrite(const std::string& path) { return access(path.c_str(), R_OK | W_OK) == 0; }

// Joining the group is a way in only when the mode lets the group read and
// write, and the group is not root's; otherwise the owner alone may open
// the device, or root when the mode does not let even the owner.
std::string Access(const SerialPortInfo& port) {
  if (port.accessible) return "rw";
  // Both bits are needed: mode 0660 names the group, while 0640 lets the group only read and falls
  // through to the owner.
  const bool groupOpens =
      (port.mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && port.groupName != "root";
  if (groupOpens) return "no access (group " + Escaped(port.groupName) + ")";
  const bool ownerOpens = (port.mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR);
  return "no access (" + (ownerOpens ? Escaped(port.ownerName) : std::string("root")) + " only)";
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(
    const SystemRoots& roots, const AccessCheck& canOpen,
    const std::function<std::string(std::uint32_t)>& groupName,
    const std::function<std::string(std::uint32_t)>& ownerName) {
  struct Found {
    std::size_t kind;
    unsigned long number;
    SerialPortInfo info;
  };
  std::vector<Found> found;
  const std::map<std::string, std::string> byId = ByIdLinks(roots);
  const std::string classRoot = JoinPath(roots.sys, "class/tty");

  for (const std::string& name : DirectoryNames(roots.dev)) {
    const auto kind = SerialKind(name);
    if (!kind) continue;
    const std::string classDir = JoinPath(classRoot, name);
    if (kind->first == 0) {
      const std::optional<std::string> type = FirstLine(JoinPath(classDir, "type"));
      // The kernel's type 0 means no hardware behind the node. FirstLine has cut the trailing
      // newline, so the plain comparison holds; a ttyS without a readable type is left out too.
      if (!type || *type == "0") continue;
    }
    const std::string entry = JoinPath(roots.dev, name);
    struct stat status {};
    // A node that went away since the directory was read, or a link that leads nowhere, is skipped
    // without ending the scan.
    if (stat(entry.c_str(), &status) != 0) continue;

    SerialPortInfo info;
    info.name = name;
    info.path = "/dev/" + name;
    if (auto link = byId.find(name); link != byId.end()) info.byIdPath = link->second;
    info.driver = Driver(kind->first, classDir);
    info.usb = UsbIdentity(JoinPath(classDir, "device"), roots.sys);
    // `entry` lies under the given root, unlike info.path, so the check meets the same node that
    // stat saw.
    info.accessible = canOpen ? canOpen(entry) : CanOpenReadWrite(entry);
    info.groupName = groupName(static_cast<std::uint32_t>(status.st_gid));
    info.ownerName = ownerName(static_cast<std::uint32_t>(status.st_uid));
    // Drops the file type bits that st_mode also carries.
    info.mode = static_cast<std::uint32_t>(status.st_mode & 07777);
    found.push_back({kind->first, kind->second, std::move(info)});
  }
  // Numbers are compared as numbers: ttyUSB2 comes before ttyUSB10, which sorting by name would
  // turn round.
  std::ranges::sort(found, [](const Found& a, const Found& b) {
    return std::tie(a.kind, a.number) < std::tie(b.kind, b.number);
  });
  std::vector<SerialPortInfo> ports;
  for (Found& f : found) ports.push_back(std::move(f.info));
  return ports;
}

std::string FormatSerialPortList(const std::vector<SerialPortInfo>& ports) {
  if (ports.empty()) {
    return "No serial device found (looked for /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM*).\n";
  }
  // Names come from the device tree and the adapters' own descriptors.
  auto field = [](const std::string& text) {
    // A dash holds the place of an empty text, so each line keeps its five columns.
    return text.empty() ? std::string("-") : Escaped(text);
  };
  std::string out = "device\tby-id\tdriver\tusb\taccess\n";
  for (const SerialPortInfo& port : ports) {
    // Access goes in without `field`: it is never empty and has escaped its names itself.
    out += Escaped(port.path) + "\t" + field(port.byIdPath) + "\t" + field(port.driver) + "\t" +
           field(port.usb) + "\t" + Access(port) + "\n";
  }
  return out;
}

}  // namespace type7402
