#include "shell/data_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
  // The path has to match the build tree by whole parts: build-other starts with the same letters
  // as build but lies outside it. /work/build itself isn't inside either, so going two steps up
  // from it ends at the root. An empty path gives an empty answer.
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
    std::string pattern = (fs::temp_directory_path() / "type7402-data-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directory(root / "work");
    fs::create_directory(root / "share");
    previous = fs::current_path();
    fs::current_path(root / "work");
    SetDataDirectory((root / "share").string());
  }
  void TearDown() override {
    fs::current_path(previous);
    SetDataDirectory("");
    fs::remove_all(root);
  }
  void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

  fs::path root;
  fs::path previous;
};

TEST_F(DescriptionFileTest, CurrentDirectoryFirstThenTheDataDirectory) {
  EXPECT_EQ(DescriptionFilePath("TYPE7402.MNU"), "TYPE7402.MNU") << "found nowhere";
  Touch(root / "share" / "TYPE7402.MNU");
  EXPECT_EQ(DescriptionFilePath("TYPE7402.MNU"), (root / "share" / "TYPE7402.MNU").string());
  Touch(root / "work" / "type7402.mnu");
  EXPECT_EQ(DescriptionFilePath("TYPE7402.MNU"), "TYPE7402.MNU") << "own copy wins";
}

}  // namespace
}  // namespace type7402
