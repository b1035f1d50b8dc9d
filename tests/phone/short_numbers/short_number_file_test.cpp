// Short-number files read for import and written for export: the records,
// and for a failure the code, the path and the system's reason.
#include "phone/short_numbers/short_number_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "phone/temp_directory.h"

namespace type7402 {
namespace {

TEST(ShortNumberFileTest, LoadReportsWhatWentWrongWithThePath) {
  TempDirectory dir;
  dir.Put("GOOD.TXT", "01 HOME              123\r\n02\r\n");
  dir.Put("EMPTY.TXT", "");
  dir.Put("BAD.TXT", "01 HOME 123\r\n\r\n");
  mkdir((dir.path + "/DIR.TXT").c_str(), 0755);
  struct Case {
    const char* name;
    std::string file;
    MessageCode code;  // kNone: the records are ready
    int error;
  };
  const Case cases[] = {
      {"two lines", "GOOD.TXT", MessageCode::kNone, 0},
      {"missing", "NONE.TXT", MessageCode::kLoadOpenFailed, ENOENT},
      {"a directory", "DIR.TXT", MessageCode::kLoadOpenFailed, EISDIR},
      {"no line", "EMPTY.TXT", MessageCode::kNoShortNumbers, 0},
      {"a line without an entry", "BAD.TXT", MessageCode::kLoadFileError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShortNumberFileLoad load = LoadShortNumberFile(dir.path + "/" + c.file);
    if (c.code == MessageCode::kNone) {
      EXPECT_TRUE(load.failures.empty());
      EXPECT_EQ(load.records.records, 2u);
      continue;
    }
    ASSERT_EQ(load.failures.size(), 1u);
    EXPECT_EQ(load.failures[0].code, c.code);
    EXPECT_EQ(load.failures[0].failure.path, dir.path + "/" + c.file);
    EXPECT_EQ(load.failures[0].failure.error, c.error);
  }
}

TEST(ShortNumberFileTest, SaveWritesNinetyNineLinesOrTheReasonItCouldNot) {
  TempDirectory dir;
  ShortNumberTable lines{};
  for (auto& line : lines) line.fill('x');
  EXPECT_EQ(SaveShortNumberFile(dir.path + "/OUT.TXT", lines).code, MessageCode::kNone);
  EXPECT_EQ(dir.Get("OUT.TXT").size(), 99u * 46u);

  const FileResult missing = SaveShortNumberFile(dir.path + "/NODIR/OUT.TXT", lines);
  EXPECT_EQ(missing.code, MessageCode::kSaveOpenFailed);
  EXPECT_EQ(missing.failure.path, dir.path + "/NODIR/OUT.TXT");
  EXPECT_EQ(missing.failure.error, ENOENT);
}

}  // namespace
}  // namespace type7402
