#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;

// A prefix of its own under the temporary directory, removed at the end.
class TemporaryPrefix {
 public:
  TemporaryPrefix() {
    std::string pattern = (fs::temp_directory_path() / "type7402-prefix-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TemporaryPrefix() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  TemporaryPrefix(const TemporaryPrefix&) = delete;
  TemporaryPrefix& operator=(const TemporaryPrefix&) = delete;

  std::string path;
};

// Installed under a prefix other than the one the build was configured
// with and started from a directory without description files, the program
// finds them beside itself and reaches its resting screen.
TEST(InstalledProgram, FindsItsDataBesideItselfUnderAnyPrefix) {
  const TemporaryPrefix prefix;
  ASSERT_FALSE(prefix.path.empty());
  const std::string install = std::string("\"") + TYPE7402_CMAKE_COMMAND + "\" --install \"" +
                              TYPE7402_BUILD_DIR + "\" --prefix \"" + prefix.path +
                              "\" > /dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  ASSERT_TRUE(fs::exists(prefix.path + "/share/type7402/TYPE7402.MNU"));

  ProgramRun::Setup setup;
  setup.program = prefix.path + "/bin/type7402";
  ProgramRun run(setup);
  ASSERT_FALSE(fs::exists(run.Path("TYPE7402.MNU")));
  ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
  EXPECT_EQ(run.Quit(), 0);
}

}  // namespace
