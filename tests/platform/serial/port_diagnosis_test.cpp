/*
 * Checks how a failed open of a serial device becomes a reason line and hints the user can act on.
 * A test lays out a throw-away tree, passes its roots, an errno and an invented user to
 * DiagnosePortFailure, and compares the whole hint vector, so an extra or reordered hint fails
 * too. The errno is passed in rather than provoked, and later writes to the same tree change what
 * the next call finds, so the order of steps within a test matters. The holder search also runs
 * against the real /proc with a forked child.
 */
#include "platform/serial/port_diagnosis.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/serial/fake_system_tree.h"

namespace type7402 {
namespace {

// The hint for a device marked exclusive whose lock nobody holds.
constexpr const char* kUnlockedMark =
    " is busy but no program holds its lock: a program killed while it held it may have left "
    "it marked exclusive, which an open as root clears (or replug the adapter)";

// A file the test creates normally takes the process's effective group, so this is the gid the
// diagnosis finds on a fake node.
std::uint32_t TestGroup() { return static_cast<std::uint32_t>(getegid()); }

// A technician "tech" whose device files belong to "dialout".
UserGroups Technician(std::vector<std::uint32_t> login, std::vector<std::uint32_t> database) {
  UserGroups user;
  user.uid = 1000;
  user.userName = "tech";
  user.loginGroups = std::move(login);
  user.databaseGroups = std::move(database);
  // Gives the test's own gid the name dialout whatever it is called on this machine, so the
  // expected texts stay fixed; another gid comes out as its decimal number.
  user.groupName = [](std::uint32_t gid) {
    return gid == TestGroup() ? std::string("dialout") : std::to_string(gid);
  };
  return user;
}

std::vector<std::string> Hints(const std::string& device, int error, const FakeSystemTree& tree,
                               const UserGroups& user = Technician({}, {})) {
  return DiagnosePortFailure(device, error, "--com1", tree.Roots(), user).hints;
}

TEST(PortDiagnosis, PermissionDeniedNamesTheGroupAndWhatToDo) {
  FakeSystemTree tree;
  tree.Write("dev/ttyUSB0", "");
  // The mode is set explicitly because the umask would otherwise decide it, and the third case
  // expects 0660 in its text.
  chmod(tree.Path("dev/ttyUSB0").c_str(), 0660);
  const std::string device = tree.Path("dev/ttyUSB0");
  const std::uint32_t other = TestGroup() + 1;
  struct Case {
    const char* name;
    UserGroups user;
    std::string hint;
  };
  // The two lists are the groups of the running login and those of the group database. If the
  // node's gid is 1000, {1001} in both asks for usermod, {1001} with {1001, 1000} asks only for a
  // new login, and {1000} in both leaves the mode to blame.
  const Case cases[] = {
      {"not in the group", Technician({other}, {other}),
       device + " belongs to group dialout: add tech to it (sudo usermod -aG dialout tech) and "
                "log in again"},
      {"added, not logged in again", Technician({other}, {other, TestGroup()}),
       "tech is in group dialout, but this login is not yet: log in again (or start a shell "
       "with 'newgrp dialout')"},
      {"in the group, the mode shuts it out", Technician({TestGroup()}, {TestGroup()}),
       device + " does not let its group dialout read and write it (mode 0660)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PortDiagnosis diagnosis =
        DiagnosePortFailure(device, EACCES, "--com1", tree.Roots(), c.user);
    EXPECT_EQ(diagnosis.reason, "Permission denied");
    EXPECT_EQ(diagnosis.hints, std::vector<std::string>{c.hint});
  }
  // Nothing exists at this path, so there is no group or mode to report and the denial is put down
  // to a directory on the way.
  EXPECT_EQ(Hints(tree.Path("dev/missing/ttyUSB0"), EACCES, tree),
            std::vector<std::string>{"a directory on the way to " +
                                     tree.Path("dev/missing/ttyUSB0") + " is closed to tech"});
}

TEST(PortDiagnosis, ADeviceNoGroupOpensIsSaidToBeItsOwnersOnly) {
  FakeSystemTree tree;
  tree.Write("dev/ttyS0", "");
  const std::string device = tree.Path("dev/ttyS0");
  struct Case {
    const char* name;
    mode_t mode;
    const char* group;  // the name the device's group has
    std::string hint;
  };
  // Joining the group helps only if its bits give both read and write: 0640 gives it read alone,
  // so that case ends like 0600. With 0660 the mode would do, but the group is root.
  const Case cases[] = {
      {"the mode gives the group nothing", 0600, "dialout",
       device + " can be opened by root only (-rw------- root dialout)"},
      {"the group gives read only", 0640, "dialout",
       device + " can be opened by root only (-rw-r----- root dialout)"},
      {"never advice to join root", 0660, "root",
       device + " can be opened by root only (-rw-rw---- root root)"},
      {"not even the owner may", 0000, "dialout",
       device + " can be opened by root only (---------- 1000 dialout)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
    UserGroups user = Technician({TestGroup() + 1}, {TestGroup() + 1});
    const std::string group = c.group;
    user.groupName = [group](std::uint32_t) { return group; };
    // Owned by root, except where the owner's own bits are shut too.
    const bool rootOwns = (c.mode & 0600) != 0;
    // The node really belongs to whoever runs the test, so the owner's name is supplied: 0640 &
    // 0600 is non-zero and yields root, while mode 0000 yields 1000.
    user.ownerName = [rootOwns](std::uint32_t) {
      return rootOwns ? std::string("root") : std::string("1000");
    };
    const std::vector<std::string> hints = Hints(device, EACCES, tree, user);
    EXPECT_EQ(hints, std::vector<std::string>{c.hint});
    // EXPECT_EQ does not stop the test, so a changed wording still gets this separate check that
    // no group advice slipped in.
    for (const std::string& hint : hints) EXPECT_EQ(hint.find("usermod"), std::string::npos);
  }
}

TEST(PortDiagnosis, AMissingDeviceListsTheDevicesPresentAsOptions) {
  FakeSystemTree tree;
  EXPECT_EQ(Hints("/dev/ttyUSB0", ENOENT, tree),
            std::vector<std::string>{"no serial device found: is the adapter plugged in?"});

  tree.AddTty("ttyS0", "platform/serial8250/tty/ttyS0", "serial8250");
  // Only the built-in port gets a type file; the USB adapter is expected in the list without one.
  tree.Write("sys/class/tty/ttyS0/type", "4\n");
  tree.AddTty("ttyUSB1", "usb/1-1/1-1:1.0/ttyUSB1", "ftdi_sio");
  tree.Link("dev/serial/by-id/usb-FTDI_A1B2-if00-port0", "../../ttyUSB1");
  // The adapter is offered by its by-id link instead of as ttyUSB1, and paths begin with /dev
  // although the tree lies in a temporary directory.
  const std::vector<std::string> expected = {"serial devices present:", "  --com1=/dev/ttyS0",
                                             "  --com1=/dev/serial/by-id/usb-FTDI_A1B2-if00-port0"};
  EXPECT_EQ(Hints("/dev/ttyUSB0", ENOENT, tree), expected);
  const PortDiagnosis diagnosis =
      DiagnosePortFailure("/dev/ttyUSB0", ENOENT, "--port", tree.Roots(), Technician({}, {}));
  EXPECT_EQ(diagnosis.reason, "No such file or directory");
  EXPECT_EQ(diagnosis.hints.back(), "  --port=/dev/serial/by-id/usb-FTDI_A1B2-if00-port0");
}

TEST(PortDiagnosis, AHeldDeviceNamesItsHolderWhereTheUserCanSeeIt) {
  FakeSystemTree tree;
  tree.Write("dev/ttyUSB0", "");
  const std::string device = tree.Path("dev/ttyUSB0");
  struct stat file {};
  ASSERT_EQ(stat(device.c_str(), &file), 0);
  char id[64];
  // Builds the file's identity as /proc/locks writes it: device major and minor in hexadecimal,
  // then the inode in decimal.
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  const std::string notVisible = device + kUnlockedMark;

  // At this point the tree has no proc/locks at all, which gives the same hint as a table without
  // a matching holder.
  EXPECT_EQ(Hints(device, EBUSY, tree), std::vector<std::string>{notVisible});

  // Another file's flock and a waiter's line hold nothing.
  tree.Write("proc/locks",
             "1: FLOCK  ADVISORY  WRITE 77 00:01:1 0 EOF\n"
             "1: -> FLOCK  ADVISORY  WRITE 78 " +
                 std::string(id) + " 0 EOF\n");
  EXPECT_EQ(Hints(device, EBUSY, tree), std::vector<std::string>{notVisible});

  tree.Write("proc/locks",
             "1: POSIX  ADVISORY  WRITE 55 00:01:1 0 EOF\n"
             "2: FLOCK  ADVISORY  WRITE 4242 " +
                 std::string(id) + " 0 EOF\n");
  // The newline that ends comm must not show up in the hint. EAGAIN below is treated like EBUSY.
  tree.Write("proc/4242/comm", "picocom\n");
  EXPECT_EQ(Hints(device, EAGAIN, tree),
            std::vector<std::string>{device + " is held by process 4242 (picocom)"});
}

TEST(PortDiagnosis, ALockFileOfALiveProcessCountsAsHeld) {
  FakeSystemTree tree;
  tree.Write("dev/ttyUSB0", "");
  const std::string device = tree.Path("dev/ttyUSB0");
  tree.Link("dev/serial/by-id/usb-X-if00-port0", "../../ttyUSB0");
  const std::string byId = tree.Path("dev/serial/by-id/usb-X-if00-port0");
  tree.Write("proc/3131/comm", "minicom\n");

  // The pid is padded with blanks to ten characters, which the reader has to skip. The hint still
  // names the link as it was given, not its target.
  tree.Write("run/lock/LCK..ttyUSB0", "      3131\n");
  // The lock file is named after the device the link leads to.
  EXPECT_EQ(Hints(byId, EBUSY, tree),
            std::vector<std::string>{byId + " is held by process 3131 (minicom)"});

  // The pid may also be stored as raw bytes in host order. The explicit length of 4 keeps the zero
  // bytes: 3131 is 0x0C3B, so on a little-endian machine the file holds 3B 0C 00 00.
  const std::int32_t binary = 3131;
  tree.Write("run/lock/LCK..ttyUSB0", std::string(reinterpret_cast<const char*>(&binary), 4));
  EXPECT_EQ(Hints(device, EBUSY, tree),
            std::vector<std::string>{device + " is held by process 3131 (minicom)"});

  // The tree has no proc/9999, so the lock file is stale and the answer falls back to the one for
  // an unheld device.
  tree.Write("run/lock/LCK..ttyUSB0", "      9999\n");  // that process has ended
  EXPECT_EQ(Hints(device, EBUSY, tree), std::vector<std::string>{device + kUnlockedMark});
}

// A child that holds `path` open (with a flock or without) until killed.
pid_t StartHolder(const std::string& path, bool lock) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    // Sets the name the kernel shows in /proc/<pid>/comm, which the test expects back as the
    // holder's command.
    prctl(PR_SET_NAME, "holder");
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0 || (lock && flock(fd, LOCK_EX) != 0)) _exit(1);
    // Sent only once the file is open and, if asked for, locked, so the parent cannot search too
    // early.
    [[maybe_unused]] const ssize_t sent = write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  // The parent must drop its write end: if the child exits without sending, the read below then
  // sees end of file instead of blocking forever.
  close(ready[1]);
  char byte = 0;
  [[maybe_unused]] const ssize_t got = read(ready[0], &byte, 1);
  close(ready[0]);
  return pid;
}

TEST(PortDiagnosis, FindsARealHolderThroughProc) {
  FakeSystemTree tree;
  tree.Write("dev/ttyUSB0", "");
  const std::string device = tree.Path("dev/ttyUSB0");
  SystemRoots roots = tree.Roots();
  // Only proc is real; the device and lock directory stay in the tree.
  roots.proc = "/proc";
  // In the second round there is no lock to find, so the child can be found only by the descriptor
  // it holds open.
  for (const bool lock : {true, false}) {
    SCOPED_TRACE(lock ? "flock" : "open descriptor");
    const pid_t holder = StartHolder(device, lock);
    ASSERT_GT(holder, 0);
    const std::optional<PortHolder> found = FindPortHolder(device, roots);
    // The child is killed and reaped before anything is asserted, so a failed search leaves no
    // process behind and the next round starts without an old holder.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->pid, holder);
    EXPECT_EQ(found->command, "holder");
  }
}

TEST(PortDiagnosis, WhatIsNotATerminalIsNotASerialDevice) {
  FakeSystemTree tree;
  tree.Write("data/file.txt", "text");
  struct Case {
    std::string device;
    int error;
    std::string reason;
  };
  const Case cases[] = {
      {tree.Path("data/file.txt"), ENOTTY, "Inappropriate ioctl for device"},
      {tree.Path("data"), EISDIR, "Is a directory"},
      {"/dev/null", ENOTTY, "Inappropriate ioctl for device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const PortDiagnosis diagnosis =
        DiagnosePortFailure(c.device, c.error, "--com1", tree.Roots(), Technician({}, {}));
    EXPECT_EQ(diagnosis.reason, c.reason);
    EXPECT_EQ(diagnosis.hints, std::vector<std::string>{c.device + " is not a serial device"});
  }
  // A character device failing for another reason gets no guess.
  EXPECT_TRUE(Hints("/dev/null", EIO, tree).empty());
}

TEST(PortDiagnosis, TheStderrBlockIsTheReasonLineThenItsHints) {
  const PortDiagnosis diagnosis{"Permission denied", {"first hint", "second hint"}};
  EXPECT_EQ(FormatPortFailure("COM1", "/dev/ttyUSB0", diagnosis),
            "type7402: COM1 /dev/ttyUSB0: Permission denied\n"
            "type7402: hint: first hint\n"
            "type7402: hint: second hint\n");
  // An empty port name disappears together with its space, and a diagnosis without hints is the
  // reason line alone.
  EXPECT_EQ(FormatPortFailure("", "/dev/ttyUSB0", {"Device or resource busy", {}}),
            "type7402: /dev/ttyUSB0: Device or resource busy\n");
  EXPECT_EQ(FormatHints(diagnosis), "type7402: hint: first hint\ntype7402: hint: second hint\n");
}

}  // namespace
}  // namespace type7402
