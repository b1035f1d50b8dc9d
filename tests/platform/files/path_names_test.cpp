// Paths split and joined as the system reads them, and directories made
// with every missing one above them.
#include "platform/files/path_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

namespace type7402 {
namespace {

TEST(PathNames, SplitAndJoin) {
  // The root is its own parent and has an empty name, a bare name has an empty parent, and a
  // trailing slash leaves the name empty. A run of slashes separates like one, so "a//b" splits
  // into "a" and "b", with no slash left on the parent.
  struct Case {
    std::string path;
    std::string parent;
    std::string name;
  };
  const Case cases[] = {
      {"/dev/serial/by-id/usb-x", "/dev/serial/by-id", "usb-x"},
      {"/dev", "/", "dev"},
      {"/", "/", ""},
      {"type7402", "", "type7402"},
      {"a/b/", "a/b", ""},
      {"a//b", "a", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ParentPath(c.path), c.parent);
    EXPECT_EQ(FileName(c.path), c.name);
  }
  // One slash ends up between the parts, whether or not the first already ends in one. An empty
  // first part adds none, so a relative path stays relative, and an absolute second part replaces
  // the first.
  EXPECT_EQ(JoinPath("/proc", "locks"), "/proc/locks");
  EXPECT_EQ(JoinPath("/", "share"), "/share");
  EXPECT_EQ(JoinPath("", "share/type7402"), "share/type7402");
  EXPECT_EQ(JoinPath("/sys/", "class/tty"), "/sys/class/tty");
  EXPECT_EQ(JoinPath("/dev", "/tmp/tty"), "/tmp/tty");
}

TEST(PathNames, MakeDirectoriesSaysWhetherItMadeTheLastOne) {
  TemporaryDirectory scratch("type7402-path-names-test");
  const std::string deep = scratch.Path() + "/state/type7402/demo";
  bool created = false;
  EXPECT_EQ(MakeDirectories(deep, created), 0);
  EXPECT_TRUE(created);
  EXPECT_TRUE(IsDirectory(deep));
  // `created` is still true from the first call, so false here shows that the call clears it when
  // the directory already exists.
  EXPECT_EQ(MakeDirectories(deep + "/", created), 0);
  EXPECT_FALSE(created);
  // A file on the way is no directory to make anything in.
  std::ofstream(scratch.Path() + "/file") << "x";
  EXPECT_EQ(MakeDirectories(scratch.Path() + "/file/below", created), ENOTDIR);
  EXPECT_EQ(MakeDirectories(scratch.Path() + "/file", created), ENOTDIR);
  EXPECT_FALSE(created);
}

TEST(PathNames, WhatIsThere) {
  TemporaryDirectory scratch("type7402-path-names-test");
  const std::string dangling = scratch.Path() + "/dangling";
  // The target is a relative name that does not exist, so the link itself can be found while
  // following it fails.
  ASSERT_EQ(symlink("nowhere", dangling.c_str()), 0);
  EXPECT_TRUE(NameTaken(dangling));
  EXPECT_FALSE(Exists(dangling));
  EXPECT_EQ(LookError(dangling), ENOENT);
  EXPECT_EQ(LinkTarget(dangling), "nowhere");
  EXPECT_EQ(LinkTarget(scratch.Path()), std::nullopt);
  EXPECT_EQ(CanonicalPath(scratch.Path() + "/."), scratch.Path());
  EXPECT_EQ(CanonicalPath(dangling), std::nullopt);
  EXPECT_EQ(DirectoryNames(scratch.Path()), std::vector<std::string>{"dangling"});
  EXPECT_TRUE(DirectoryNames(dangling).empty());
}

}  // namespace
}  // namespace type7402
