#include "shell/app/data_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

namespace type7402 {
namespace {

namespace fs = std::filesystem;

// The build tree's data only for a program inside that tree; otherwise
// share/type7402 beside the program's bin, whatever prefix it was put under.
TEST(DataDirectory, FromTheProgramsOwnPath) {
  struct Case {
    const char* executable;
    const char* expected;
  };
  const Case cases[] = {
      {"/work/build/src/type7402", "/work/build/data"},
      {"/usr/local/bin/type7402", "/usr/local/share/type7402"},
      {"/tmp/elsewhere/bin/type7402", "/tmp/elsewhere/share/type7402"},
      {"/work/build-other/bin/type7402", "/work/build-other/share/type7402"},
      {"/work/build", "/share/type7402"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(ChooseDataDirectory(c.executable, "/work/build/data"), c.expected);
  }
}

class DescriptionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root.empty());
    fs::create_directory(root / "work");
    fs::create_directory(root / "share");
    previous = fs::current_path();
    fs::current_path(root / "work");
  }
  void TearDown() override { fs::current_path(previous); }
  void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

  TemporaryDirectory scratch{"type7402-data"};
  fs::path root = scratch.Path();
  fs::path previous;
};

TEST_F(DescriptionFileTest, CurrentDirectoryFirstThenTheDataDirectory) {
  const std::string work = (root / "work").string();
  const std::string share = (root / "share").string();
  struct Step {
    const char* name;
    fs::path plant;  // created before the lookup unless empty
    std::string path;
    bool found;
    std::vector<std::string> places;
  };
  const Step steps[] = {
      {"found nowhere", {}, "TYPE7402.MNU", false, {work, share}},
      {"in the data directory",
       root / "share" / "TYPE7402.MNU",
       share + "/TYPE7402.MNU",
       true,
       {work, share}},
      {"own copy wins", root / "work" / "type7402.mnu", "TYPE7402.MNU", true, {work}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (!step.plant.empty()) Touch(step.plant);
    const DescriptionFileLookup lookup = FindDescriptionFile(share, "TYPE7402.MNU");
    EXPECT_EQ(lookup.path, step.path);
    EXPECT_EQ(lookup.found, step.found);
    EXPECT_EQ(lookup.placesLooked, step.places);
  }
}

// Only a file that is not there sends the lookup on: one it may not open
// ends it, so the load reports why (not "No such file or directory" for the
// bare name).
TEST_F(DescriptionFileTest, AFileThatCannotBeOpenedEndsTheLookupThere) {
  const std::string work = (root / "work").string();
  const std::string share = (root / "share").string();
  Touch(root / "share" / "TYPE7402.MNU");

  // A data directory the user may not search. Root passes any mode, so the
  // lookup runs in a child as nobody then.
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  ASSERT_EQ(chmod((root / "work").c_str(), 0755), 0);
  ASSERT_EQ(chmod(share.c_str(), 0), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const DescriptionFileLookup lookup = FindDescriptionFile(share, "TYPE7402.MNU");
    const bool right = lookup.path == share + "/TYPE7402.MNU" && lookup.found &&
                       lookup.placesLooked == std::vector<std::string>{work, share};
    _exit(right ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(chmod(share.c_str(), 0755), 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

  // A data directory that is a file.
  const std::string notADirectory = (root / "notes").string();
  Touch(notADirectory);
  const DescriptionFileLookup lookup = FindDescriptionFile(notADirectory, "TYPE7402.MNU");
  EXPECT_EQ(lookup.path, notADirectory + "/TYPE7402.MNU");
  EXPECT_TRUE(lookup.found);
}

TEST(UnusableFileLine, NamesTheFileWhereItWasAndEveryPlaceLooked) {
  struct Case {
    DescriptionFileLookup lookup;
    const char* reason;
    const char* line;
  };
  const Case cases[] = {
      {{"TYPE7402.MNU", false, {"/home/t", "/opt/p/share/type7402"}},
       "No such file or directory",
       "TYPE7402.MNU: No such file or directory (looked in /home/t, then "
       "/opt/p/share/type7402)"},
      {{"/opt/p/share/type7402/TYPE7402.EDT", true, {"/home/t", "/opt/p/share/type7402"}},
       "truncated record",
       "TYPE7402.EDT in /opt/p/share/type7402: truncated record (looked in /home/t, then "
       "/opt/p/share/type7402)"},
      {{"TYPE7402.EDT", true, {"/home/t"}},
       "empty",
       "TYPE7402.EDT in /home/t: empty (looked in /home/t)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string fileName = c.lookup.path.substr(c.lookup.path.rfind('/') + 1);
    EXPECT_EQ(UnusableFileLine(fileName, c.lookup, c.reason), c.line);
  }
}

}  // namespace
}  // namespace type7402
