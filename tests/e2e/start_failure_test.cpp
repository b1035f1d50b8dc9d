#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFieldRecordBytes = 76;

std::string Repeated(const std::string& record, std::size_t times) {
  std::string bytes;
  bytes.reserve(record.size() * times);
  for (std::size_t i = 0; i < times; ++i) bytes += record;
  return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// A description file that cannot be used ends the start: the terminal is
// given back, one line on standard error says which file, where it was
// looked for and why, and the exit status is 1. The program is a copy
// outside the build tree, so its data directory is one the test controls.
TEST(StartFailure, AnUnusableDescriptionFileEndsTheStartWithOneLineAndStatusOne) {
  const TemporaryDirectory prefix("type7402-start");
  ASSERT_FALSE(prefix.Path().empty());
  const std::string data = prefix.Path() + "/share/type7402";
  fs::create_directories(prefix.Path() + "/bin");
  fs::create_directories(data);
  const std::string program = prefix.Path() + "/bin/type7402";
  fs::copy_file(TYPE7402_PROGRAM, program);
  const std::string errorFile = prefix.Path() + "/stderr.txt";
  const std::string goodMenu = ReadFile(TYPE7402_BUILD_DIR "/data/TYPE7402.MNU");
  ASSERT_FALSE(goodMenu.empty());

  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> here;  // in the working directory
    std::vector<std::pair<std::string, std::string>> inData;
    // The line, "HERE" standing for the working directory, "DATA" for the
    // data directory.
    std::string line;
  };
  const Case cases[] = {
      {"missing everywhere",
       {},
       {},
       "type7402: TYPE7402.MNU: No such file or directory (looked in HERE, then DATA)"},
      {"empty menu file here",
       {{"TYPE7402.MNU", ""}},
       {},
       "type7402: TYPE7402.MNU in HERE: empty (looked in HERE)"},
      {"menu file in the data directory cut inside a record",
       {},
       {{"TYPE7402.MNU", goodMenu.substr(0, goodMenu.size() - 1)}},
       "type7402: TYPE7402.MNU in DATA: truncated record (looked in HERE, then DATA)"},
      {"edit-field file of 65536 records",
       {{"TYPE7402.EDT", Repeated(std::string(kFieldRecordBytes, '\0'), 65536)}},
       {{"TYPE7402.MNU", goodMenu}},
       "type7402: TYPE7402.EDT in HERE: more than 65535 records (looked in HERE)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(data)) fs::remove(entry.path());
    for (const auto& [name, bytes] : c.inData) {
      std::ofstream(data + "/" + name, std::ios::binary) << bytes;
    }
    ProgramRun::Setup setup;
    setup.program = program;
    setup.files = c.here;
    setup.errorFile = errorFile;
    ProgramRun run(setup);
    EXPECT_EQ(run.Terminal().WaitExit(10000), 1);
    EXPECT_FALSE(run.Terminal().AltScreen());
    EXPECT_TRUE(run.Terminal().CursorVisible());

    std::string expected = c.line;
    const std::string here = fs::canonical(run.Phone().Directory()).string();
    for (std::size_t at; (at = expected.find("HERE")) != std::string::npos;) {
      expected.replace(at, 4, here);
    }
    for (std::size_t at; (at = expected.find("DATA")) != std::string::npos;) {
      expected.replace(at, 4, data);
    }
    EXPECT_EQ(Lines(ReadFile(errorFile)), std::vector<std::string>{expected});
  }
}

}  // namespace
