// The screen layer stands on the platform alone: no file of it includes a
// header of the telephone link (the link reaches it only as the input
// object's idle hook).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace type7402 {
namespace {

TEST(LayeringTest, NoScreenFileIncludesALinkHeader) {
  const std::filesystem::path ui = std::filesystem::path(TYPE7402_SOURCE_DIR) / "src" / "ui";
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ui)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      EXPECT_EQ(line.find("#include \"link/"), std::string::npos)
          << entry.path().filename().string() << ": " << line;
    }
    ++files;
  }
  EXPECT_GT(files, 10u);
}

}  // namespace
}  // namespace type7402
