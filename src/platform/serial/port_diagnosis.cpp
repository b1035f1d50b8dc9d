/*
 * Explains a failed open of a serial device and finds the process that holds it.
 * DiagnosePortFailure picks one family of hints by errno: devices present, permissions, or the
 * holder. The holder search goes from kernel evidence in the proc tree to UUCP lock files and
 * stops at the first match. The hints are plain sentences until the two formatting functions add
 * the program's prefix and the newlines. SystemRoots supplies the proc and lock directories, so no
 * lookup there uses a fixed path.
 */
#include "platform/serial/port_diagnosis.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/base/error_text.h"
#include "platform/base/outside_text.h"
#include "platform/files/path_names.h"
#include "platform/files/regular_file.h"

namespace type7402 {
namespace {

// Appended directly to the device path, hence the leading blank.
constexpr const char* kUnlockedMark =
    " is busy but no program holds its lock: a program killed while it held it may have left "
    "it marked exclusive, which an open as root clears (or replug the adapter)";

// Accepts a positive decimal number with blanks around it and nothing else: "      1234\n" gives
// 1234, while "12a", "0", "-1" and an empty text give nothing. The strictness lets callers use it
// as a filter, as DescriptorHolder does to skip entries such as "self".
std::optional<std::int64_t> ParsePid(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  std::int64_t pid = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
  if (error != std::errc() || end != text.data() + text.size() || pid <= 0) return std::nullopt;
  return pid;
}

// The words of a line, split at blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  for (;;) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
      line.remove_prefix(1);
    if (line.empty()) return words;
    std::size_t length = 0;
    while (length < line.size() && !std::isspace(static_cast<unsigned char>(line[length])))
      ++length;
    words.push_back(line.substr(0, length));
    line.remove_prefix(length);
  }
}

// The comm file ends in a newline, which is cut off here. Without a newline, find gives npos and
// the whole content is kept.
std::string CommandName(std::int64_t pid, const SystemRoots& roots) {
  const std::string content =
      ReadWholeFile(JoinPath(roots.proc, std::to_string(pid) + "/comm")).content;
  return content.substr(0, content.find('\n'));
}

bool ProcessAlive(std::int64_t pid, const SystemRoots& roots) {
  return IsDirectory(JoinPath(roots.proc, std::to_string(pid)));
}

// /proc/locks lines read "1: FLOCK  ADVISORY  WRITE 1234 00:05:123 0 EOF":
// the file is named by its file system's major and minor in hex and its
// inode; lines of waiting lockers carry "->" and hold nothing.
std::optional<std::int64_t> FlockHolder(const struct stat& file, const SystemRoots& roots) {
  const std::string locks = ReadWholeFile(JoinPath(roots.proc, "locks")).content;
  char wanted[64];
  // Builds the id exactly as the kernel prints it, since it is compared as text: major 0, minor 5
  // and inode 123 give "00:05:123".
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  for (std::size_t from = 0; from < locks.size();) {
    // A last line without a newline makes find return npos; the clamp to the size ends that line
    // at the end of the text, and the next start then lies past it and stops the loop.
    const std::size_t end = std::min(locks.find('\n', from), locks.size());
    const std::vector<std::string_view> fields =
        Words(std::string_view(locks).substr(from, end - from));
    from = end + 1;
    // number, kind, mode, access, pid, id
    if (fields.size() < 6 || fields[1] != "FLOCK" || fields[5] != wanted) continue;
    if (const auto holder = ParsePid(fields[4])) return holder;
  }
  return std::nullopt;
}

// Looks through every process's open descriptors for one on the same file. This process is
// skipped, so that a descriptor of its own is not reported as the holder.
std::optional<std::int64_t> DescriptorHolder(const struct stat& file, const SystemRoots& roots) {
  const std::int64_t self = getpid();
  for (const std::string& process : DirectoryNames(roots.proc)) {
    const auto pid = ParsePid(process);
    if (!pid || *pid == self) continue;
    const std::string fdDirectory = JoinPath(roots.proc, process + "/fd");
    for (const std::string& fd : DirectoryNames(fdDirectory)) {
      struct stat open {};
      // stat follows the descriptor's link to the open file itself, so the match does not depend
      // on the name it was opened by. Descriptors that cannot be examined are passed over.
      if (stat(JoinPath(fdDirectory, fd).c_str(), &open) == 0 && open.st_dev == file.st_dev &&
          open.st_ino == file.st_ino) {
        return pid;
      }
    }
  }
  return std::nullopt;
}

// A UUCP lock file holds the pid in ASCII (ten characters and a newline),
// or in the older binary form as a 4-byte integer.
std::optional<std::int64_t> LockFileHolder(const std::string& device, const SystemRoots& roots) {
  // Lock files are named after the real node, so a by-id link to /dev/ttyUSB0 leads to
  // LCK..ttyUSB0. A path that cannot be resolved is used as given.
  const std::string name = CanonicalPath(device).value_or(device);
  const WholeFile lock = ReadWholeFile(JoinPath(roots.lock, "LCK.." + FileName(name)));
  if (!lock.failure.Ok()) return std::nullopt;
  const std::string& content = lock.content;
  std::optional<std::int64_t> pid = ParsePid(content);
  // Text is tried first, so four ASCII digits are read as a decimal pid and not as a binary
  // integer.
  if (!pid && content.size() == 4) {
    std::int32_t binary = 0;
    std::copy(content.begin(), content.end(), reinterpret_cast<char*>(&binary));
    if (binary > 0) pid = binary;
  }
  // A lock file can outlive its process; a pid that is no longer running holds nothing.
  if (!pid || !ProcessAlive(*pid, roots)) return std::nullopt;
  return pid;
}

// Keeps the permission and special bits and drops the file type: 020660 gives "0660".
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The mode as ls shows it: "crw-rw----".
std::string ModeLetters(mode_t mode) {
  std::string text(1, S_ISCHR(mode)   ? 'c'
                      : S_ISDIR(mode) ? 'd'
                      : S_ISBLK(mode) ? 'b'
                      : S_ISLNK(mode) ? 'l'
                                      : '-');
  // Owner, group and others in turn. For 020660 the shifts yield 6, 6 and 0, hence "rw-", "rw-"
  // and "---" after the leading 'c'.
  constexpr std::array<mode_t, 3> kShifts = {6, 3, 0};
  constexpr std::array<mode_t, 3> kSpecial = {S_ISUID, S_ISGID, S_ISVTX};
  for (std::size_t i = 0; i < kShifts.size(); ++i) {
    const mode_t bits = (mode >> kShifts[i]) & 07;
    text += (bits & 04) != 0 ? 'r' : '-';
    text += (bits & 02) != 0 ? 'w' : '-';
    const bool execute = (bits & 01) != 0;
    if ((mode & kSpecial[i]) != 0) {
      // A special bit shares the execute column, so a capital letter tells that the execute bit
      // beneath it is not set.
      text += i == 2 ? (execute ? 't' : 'T') : (execute ? 's' : 'S');
    } else {
      text += execute ? 'x' : '-';
    }
  }
  return text;
}

// Adds exactly one hint. The order of the cases matters: each later one may assume the earlier did
// not apply, so the advice to join a group comes only when the group has access, is not root's and
// does not have the user yet.
void PermissionHints(const std::string& device, const UserGroups& user,
                     std::vector<std::string>& hints) {
  struct stat file {};
  if (stat(device.c_str(), &file) != 0) {
    hints.push_back("a directory on the way to " + device + " is closed to " + user.userName);
    return;
  }
  const auto gid = static_cast<std::uint32_t>(file.st_gid);
  const auto uid = static_cast<std::uint32_t>(file.st_uid);
  const std::string group = user.groupName ? user.groupName(gid) : std::to_string(gid);
  const std::string owner = user.ownerName ? user.ownerName(uid) : std::to_string(uid);
  // Joining the group is no way in when the mode gives the group nothing,
  // nor when the group is root's: membership of it is not for a technician.
  const bool groupOpens = (file.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  // The login already has the group and was still refused, so the mode is what gets reported.
  if (user.InLogin(gid)) {
    hints.push_back(device + " does not let its group " + group + " read and write it (mode " +
                    ModeText(file.st_mode) + ")");
  } else if (!groupOpens || group == "root") {
    // The owner is named only if the mode gives it both reading and writing; otherwise root
    // remains, as with mode 0060.
    const bool ownerOpens = (file.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR);
    hints.push_back(device + " can be opened by " + (ownerOpens ? owner : std::string("root")) +
                    " only (" + ModeLetters(file.st_mode) + " " + owner + " " + group + ")");
  } else if (user.InDatabase(gid)) {
    hints.push_back(user.userName + " is in group " + group +
                    ", but this login is not yet: log in again (or start a shell with 'newgrp " +
                    group + "')");
  } else {
    hints.push_back(device + " belongs to group " + group + ": add " + user.userName +
                    " to it (sudo usermod -aG " + group + " " + user.userName +
                    ") and log in again");
  }
}

// Lists each device as an option ready to paste, preferring the by-id path because it stays with
// the adapter while ttyUSB numbers can change on replugging.
void MissingHints(std::string_view optionName, const SystemRoots& roots,
                  std::vector<std::string>& hints) {
  const std::vector<SerialPortInfo> ports = ListSerialPorts(roots);
  if (ports.empty()) {
    hints.emplace_back("no serial device found: is the adapter plugged in?");
    return;
  }
  hints.emplace_back("serial devices present:");
  for (const SerialPortInfo& port : ports) {
    hints.push_back("  " + std::string(optionName) + "=" +
                    (port.byIdPath.empty() ? port.path : port.byIdPath));
  }
}

// The command name is left out when it could not be read; the pid alone is still worth reporting.
void HeldHints(const std::string& device, const SystemRoots& roots,
               std::vector<std::string>& hints) {
  if (const std::optional<PortHolder> holder = FindPortHolder(device, roots)) {
    std::string text = device + " is held by process " + std::to_string(holder->pid);
    if (!holder->command.empty()) text += " (" + holder->command + ")";
    hints.push_back(text);
  } else {
    // The flock is free and no descriptor this user may see holds the
    // device: most likely a program killed while it held it left its
    // exclusive mark (else another user's program that does not lock has
    // it). Only root gets past the mark; run as root, the program takes a
    // dead holder's over.
    hints.push_back(device + kUnlockedMark);
  }
}

bool IsCharacterDevice(const std::string& device) {
  struct stat file {};
  return stat(device.c_str(), &file) == 0 && S_ISCHR(file.st_mode);
}

}  // namespace

// When stat fails, the two searches that need the file's numbers are skipped, but the lock file is
// still tried because it is found by name.
std::optional<PortHolder> FindPortHolder(const std::string& device, const SystemRoots& roots) {
  std::optional<std::int64_t> pid;
  struct stat file {};
  if (stat(device.c_str(), &file) == 0) {
    pid = FlockHolder(file, roots);
    if (!pid) pid = DescriptorHolder(file, roots);
  }
  if (!pid) pid = LockFileHolder(device, roots);
  if (!pid) return std::nullopt;
  return PortHolder{*pid, CommandName(*pid, roots)};
}

// The error must be the errno of the open itself, saved before other calls can change it. An error
// outside the listed groups may leave the hints empty, and then the reason stands alone.
PortDiagnosis DiagnosePortFailure(const std::string& device, int error, std::string_view optionName,
                                  const SystemRoots& roots, const UserGroups& user) {
  PortDiagnosis diagnosis;
  diagnosis.reason = ErrorText(error);
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
      MissingHints(optionName, roots, diagnosis.hints);
      break;
    case EACCES:
    case EPERM:
      PermissionHints(device, user, diagnosis.hints);
      break;
    case EBUSY:
    case EAGAIN:
      HeldHints(device, roots, diagnosis.hints);
      break;
    default:
      // ENOTTY already proves the point. For other errors the node is checked, so an I/O error on
      // a real character device gets no misleading hint.
      if (error == ENOTTY || !IsCharacterDevice(device))
        diagnosis.hints.push_back(device + " is not a serial device");
      break;
  }
  return diagnosis;
}

// Hints contain paths and command names from outside the program, so each goes through Escaped
// before the newline is added.
std::string FormatHints(const PortDiagnosis& diagnosis) {
  std::string out;
  for (const std::string& hint : diagnosis.hints) out += "type7402: hint: " + Escaped(hint) + "\n";
  return out;
}

// Ends in a newline with or without hints, so blocks for several ports can be written one after
// another.
std::string FormatPortFailure(std::string_view label, std::string_view device,
                              const PortDiagnosis& diagnosis) {
  std::string out = "type7402: ";
  if (!label.empty()) out += std::string(label) + " ";
  out += Escaped(device) + ": " + diagnosis.reason + "\n";
  return out + FormatHints(diagnosis);
}

}  // namespace type7402
