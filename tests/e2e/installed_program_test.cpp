#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;

// Installed under a prefix other than the one the build was configured
// with and started from a directory without description files, the program
// finds them beside itself and reaches its resting screen.
TEST(InstalledProgram, FindsItsDataBesideItselfUnderAnyPrefix) {
  const TemporaryDirectory prefix("type7402-prefix");
  ASSERT_FALSE(prefix.Path().empty());
  const std::string install = std::string("\"") + TYPE7402_CMAKE_COMMAND + "\" --install \"" +
                              TYPE7402_BUILD_DIR + "\" --prefix \"" + prefix.Path() +
                              "\" > /dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  ASSERT_TRUE(fs::exists(prefix.Path() + "/share/type7402/TYPE7402.MNU"));

  ProgramRun::Setup setup;
  setup.program = prefix.Path() + "/bin/type7402";
  ProgramRun run(setup);
  ASSERT_FALSE(fs::exists(run.Path("TYPE7402.MNU")));
  ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
  EXPECT_EQ(run.Quit(), 0);
}

}  // namespace
