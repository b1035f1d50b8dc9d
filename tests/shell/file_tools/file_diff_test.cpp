#include "shell/file_tools/file_diff.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temporary_directory.h"

namespace type7402 {
namespace {

// File offsets: the signature, then Customer Data, Country Data (eight
// records of 138 bytes, byte 0 the slot index) and Alternative Texts.
constexpr std::size_t kCustomer = 16;
constexpr std::size_t kCountry = kCustomer + 77;
constexpr std::size_t kTexts = kCountry + 1104;

std::string Configuration() {
  std::string file = "7402CONFGP1AU*U*" + std::string(77 + 1104, '\0') + std::string(720, '\x10');
  for (std::size_t r = 0; r < 8; ++r) file[kCountry + r * 138] = static_cast<char>(r);
  file[kCustomer + 0] = 12;  // Country record 0 in use
  return file;
}

class FileDiffTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const std::string& content) const {
    const std::string path = directory.Path() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  TemporaryDirectory directory{"type7402-diff"};
};

TEST_F(FileDiffTest, EveryByteListedAfterTheVerdicts) {
  std::string changed = Configuration();
  changed[kCustomer + 56] = 7;
  changed[kCountry + 0 * 138 + 1] = 'x';  // slot 1, used
  changed[kCountry + 5 * 138 + 1] = 'y';  // slot 6, used by neither
  changed[kTexts + 3] = 'A';
  const FileDiff diff = DiffFiles(Put("A.CNF", Configuration()), Put("B.CNF", changed));
  EXPECT_EQ(diff.status, kDiffDifferent);
  EXPECT_EQ(diff.err, "");
  EXPECT_EQ(diff.out,
            "Customer Data failed\nCountry Data failed\nAlter. Texts failed\n"
            "Customer Data byte 56: first 00, second 07\n"
            "Country record 1 byte 1: first 00, second 78\n"
            "Alter. Texts byte 3: first 10, second 41\n");

  const FileDiff same = DiffFiles(Put("C.CNF", Configuration()), Put("D.CNF", Configuration()));
  EXPECT_EQ(same.status, kDiffEqual);
  EXPECT_EQ(same.out, "Customer Data match\nCountry Data match\nAlter. Texts match\n");
}

// The date stamp (bytes 57..60) says when a telephone was programmed: the
// files are equal, and the dates are told as dates.
TEST_F(FileDiffTest, TheDateStampIsShownAsTheProgrammingDate) {
  std::string june = Configuration();
  std::string january = Configuration();
  const std::string juneStamp = {2, 4, 0, 6};
  const std::string januaryStamp = {2, 7, 0, 1};
  june.replace(kCustomer + 57, 4, juneStamp);
  january.replace(kCustomer + 57, 4, januaryStamp);
  const FileDiff diff = DiffFiles(Put("JUNE.CNF", june), Put("JANUARY.CNF", january));
  EXPECT_EQ(diff.status, kDiffEqual);
  EXPECT_EQ(diff.out,
            "Customer Data match\nCountry Data match\nAlter. Texts match\n"
            "programmed 2024-06 in the first, 2027-01 in the second\n");
}

TEST_F(FileDiffTest, OnlyTheAreasBothFilesHold) {
  std::string station = "7402DAATAP1AU*U*" + Configuration().substr(16, 77 + 1104);
  station[kCustomer + 3] = 1;
  const FileDiff diff = DiffFiles(Put("A.CNF", Configuration()), Put("S.SAV", station));
  EXPECT_EQ(diff.status, kDiffDifferent);
  EXPECT_EQ(
      diff.out,
      "Customer Data failed\nCountry Data match\nCustomer Data byte 3: first 00, second 01\n");

  const std::string texts = "7402TEEXTP1AU*U*" + std::string(720, '\x10');
  const FileDiff none = DiffFiles(Put("T.TXT", texts), Put("S2.SAV", station));
  EXPECT_EQ(none.status, kDiffDifferent);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("hold no area in common"), std::string::npos) << none.err;
}

TEST_F(FileDiffTest, AFileThatCannotBeComparedIsStatusTwo) {
  const std::string good = Put("A.CNF", Configuration());
  const std::string cases[] = {
      directory.Path() + "/missing.cnf",
      Put("short.cnf", Configuration().substr(0, 100)),
      Put("notes.txt", "01 HOME 123\n"),
      directory.Path(),
  };
  for (const std::string& bad : cases) {
    SCOPED_TRACE(bad);
    const FileDiff diff = DiffFiles(good, bad);
    EXPECT_EQ(diff.status, kDiffUnreadable);
    EXPECT_EQ(diff.out, "");
    EXPECT_TRUE(diff.err.starts_with("type7402: " + bad + ": ")) << diff.err;
    EXPECT_EQ(std::count(diff.err.begin(), diff.err.end(), '\n'), 1);
  }
}

// A file without a data file's signature that import would take is named
// as the short-number file it is; other content is not.
TEST_F(FileDiffTest, AShortNumberFilePointsToImport) {
  const std::string good = Put("A.CNF", Configuration());
  const std::string wrongKind = "Incorrect version of configuration file.";
  const std::string tooShort = "Read from LOAD file failed.";
  const struct {
    const char* content;
    const std::string& message;
    bool hint;
  } cases[] = {
      {"01 HOME 123\r\n02 WORK 456\r\n", wrongKind, true},
      {"01 A 1\r\n", tooShort, true},
      {"not short numbers at all\n", wrongKind, false},
      {"", tooShort, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const std::string file = Put("SHORTN1.TXT", c.content);
    const std::string hint = " It is a short-number file: import sends it to the telephone.";
    EXPECT_EQ(DiffFiles(good, file).err,
              "type7402: " + file + ": " + c.message + (c.hint ? hint : "") + "\n");
  }
}

}  // namespace
}  // namespace type7402
