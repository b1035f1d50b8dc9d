#include "phone/memory/data_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "phone/temp_directory.h"
#include "support/fixed_calendar.h"

namespace type7402 {
namespace {

class DataFilesTest : public ::testing::Test {
 protected:
  // Names as typed, with the DOS separator.
  std::string Name(const std::string& dosName) const { return dir.path + "\\" + dosName; }

  TempDirectory dir;
  FixedCalendar calendar{Date{1992, 7, 1}};
  std::unique_ptr<MemoryImage> image = std::make_unique<MemoryImage>();
};

std::string ConfigurationFile(char fill) {
  return "7402CONFGP1AU*U*" + std::string(77 + 1104 + 720, fill);
}

TEST_F(DataFilesTest, LoadFindsFilesByNameAndKindBySignature) {
  dir.Put("type7402.cnf", ConfigurationFile('\x03'));
  dir.Put("STATION1.SAV", ConfigurationFile('\x04'));  // a configuration under a station name
  mkdir((dir.path + "/DIR.SAV").c_str(), 0755);

  EXPECT_EQ(LoadDataFile(*image, Name("TYPE7402.CNF"), calendar).code, MessageCode::kNone);
  EXPECT_EQ(image->customerData[0], 3);
  EXPECT_EQ(image->customerData[57], 9);  // July 1992
  EXPECT_EQ(image->customerData[60], 7);

  EXPECT_EQ(LoadDataFile(*image, Name("STATION1.SAV"), calendar).code, MessageCode::kNone);
  EXPECT_EQ(image->alternativeTexts[719], 4);
  EXPECT_EQ(image->customerData[58], 2);

  struct Case {
    const char* name;
    std::string fileName;
    MessageCode code;
    std::string path;  // what the failure names
    int error;
  };
  const Case failures[] = {
      {"empty name", "", MessageCode::kEmptyFileName, "", 0},
      {"missing file", Name("NONE.SAV"), MessageCode::kLoadOpenFailed, dir.path + "/NONE.SAV",
       ENOENT},
      {"directory", Name("DIR.SAV"), MessageCode::kLoadOpenFailed, dir.path + "/DIR.SAV", EISDIR},
      {"device", "/dev/zero", MessageCode::kLoadOpenFailed, "/dev/zero", EACCES},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    const FileResult result = LoadDataFile(*image, c.fileName, calendar);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.failure.path, c.path);
    EXPECT_EQ(result.failure.error, c.error);
    EXPECT_EQ(image->customerData[0], 4);
  }
}

TEST_F(DataFilesTest, SaveWritesTheSelectedKind) {
  image->customerData[0] = 0x41;
  image->alternativeTexts[0] = 0x42;
  EXPECT_EQ(SaveDataFile(*image, Name("STATION1.SAV"), {1}).code, MessageCode::kNone);
  const std::string station = dir.Get("STATION1.SAV");
  ASSERT_EQ(station.size(), 1197u);
  EXPECT_EQ(station.substr(0, 17), "7402DAATAP1AU*U*A");
  EXPECT_EQ(station[93], '\0');     // record 0's slot byte
  EXPECT_EQ(station[93 + 138], 1);  // record 1's

  EXPECT_EQ(SaveDataFile(*image, Name("A.CNF.SAV"), {1}).code, MessageCode::kNone);
  const std::string configuration = dir.Get("A.CNF.SAV");
  ASSERT_EQ(configuration.size(), 1917u);
  EXPECT_EQ(configuration.substr(0, 16), "7402CONFGP1AU*U*");
  EXPECT_EQ(configuration[1197], 'B');

  EXPECT_EQ(SaveDataFile(*image, "", {1}).code, MessageCode::kEmptyFileName);
  EXPECT_EQ(SaveDataFile(*image, Name("RADIOPAR.SAV"), {2}).code, MessageCode::kSaveOpenFailed);
  EXPECT_FALSE(dir.Has("RADIOPAR.SAV"));
  const FileResult noDirectory = SaveDataFile(*image, Name("NODIR\\X.SAV"), {1});
  EXPECT_EQ(noDirectory.code, MessageCode::kSaveOpenFailed);
  EXPECT_EQ(noDirectory.failure.path, dir.path + "/NODIR/X.SAV");
  EXPECT_EQ(noDirectory.failure.error, ENOENT);
}

TEST_F(DataFilesTest, SaveThatFailsHalfWayKeepsTheEarlierFile) {
  const std::string earlier = ConfigurationFile('\x07');
  dir.Put("TYPE7402.CNF", earlier);
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(static_cast<int>(SaveDataFile(*image, Name("TYPE7402.CNF"), {1, 3, 5}).code));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 16);
  EXPECT_EQ(dir.Get("TYPE7402.CNF"), earlier);
}

}  // namespace
}  // namespace type7402
