#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "program_run.h"

namespace {

constexpr int kValueColumn = 24;  // the first value of "Bytes  16- 31" on form 1
constexpr int kValueRow = 16;

// Types a name into the file-name prompt in place of the default.
void EnterFileName(TerminalDriver& terminal, std::string_view name) {
  ASSERT_TRUE(terminal.WaitForText("ENTER FILE NAME", 5000)) << terminal.Screen();
  terminal.Type(keys::kCtrlX);
  terminal.Type(name);
  terminal.Type(keys::kEnter);
}

TEST(FilesAndForms, AnEditedFieldIsTheByteInTheSavedStationFile) {
  ProgramRun run({});
  ASSERT_TRUE(run.WaitResting());
  TerminalDriver& terminal = run.Terminal();
  terminal.Click(kValueColumn, kValueRow);
  terminal.Type("5B");
  terminal.Type(keys::kEnter);
  // The field is drawn again when the program has taken the keys: wait for it.
  ASSERT_TRUE(terminal.WaitForScreen(
      [&terminal](const std::string&) {
        return terminal.Row(kValueRow).find("Bytes  16- 31  5B 01") != std::string::npos;
      },
      5000))
      << terminal.Screen();

  terminal.Type(keys::kF6);
  ASSERT_TRUE(terminal.WaitForText("STATION1.SAV", 5000)) << terminal.Screen();
  ASSERT_TRUE(run.RunOperation(keys::kEnter)) << terminal.Screen();
  const std::string file = run.File("STATION1.SAV");
  ASSERT_EQ(file.size(), 1197u);
  EXPECT_EQ(file.substr(0, 16), "7402DAATAP1AU*U*");
  EXPECT_EQ(static_cast<unsigned char>(file[16]), 0x0C);  // Customer Data byte 0
  EXPECT_EQ(static_cast<unsigned char>(file[32]), 0x5B);  // Customer Data byte 16
  EXPECT_EQ(file[93], 0);                                 // Country record 0, slot byte
  EXPECT_EQ(file[93 + 138], 1);                           // Country record 1, slot byte

  // Loading the station file brings the saved value back.
  terminal.Click(kValueColumn, kValueRow);
  terminal.Type("66");
  terminal.Type(keys::kEnter);
  terminal.Type(keys::kF7);
  EnterFileName(terminal, "STATION1.SAV");
  ASSERT_TRUE(run.WaitResting()) << terminal.Screen();
  EXPECT_NE(terminal.Row(kValueRow).find("16- 31  5B"), std::string::npos) << terminal.Screen();
  EXPECT_EQ(run.Quit(), 0);
}

TEST(FilesAndForms, SavedFilesLoadBackAndAnOverwriteIsAsked) {
  ProgramRun run({});
  ASSERT_TRUE(run.WaitResting());
  TerminalDriver& terminal = run.Terminal();

  // A configuration file by its name, then a change on the form.
  terminal.Type(keys::kF6);
  EnterFileName(terminal, "A.CNF");
  ASSERT_TRUE(run.WaitResting()) << terminal.Screen();
  const std::string configuration = run.File("A.CNF");
  ASSERT_EQ(configuration.size(), 1917u);
  EXPECT_EQ(configuration.substr(0, 16), "7402CONFGP1AU*U*");
  terminal.Click(kValueColumn, kValueRow);
  terminal.Type("77");
  terminal.Type(keys::kEnter);
  ASSERT_NE(terminal.Row(kValueRow).find("16- 31  77"), std::string::npos) << terminal.Screen();

  // Saving over it asks first; "N" leaves the file as it was.
  terminal.Type(keys::kF6);
  EnterFileName(terminal, "A.CNF");
  ASSERT_TRUE(terminal.WaitForText("overwrite it (Y/N) ?", 5000)) << terminal.Screen();
  ASSERT_TRUE(run.RunOperation("n")) << terminal.Screen();
  EXPECT_EQ(run.File("A.CNF"), configuration);

  // Loading it brings the value back.
  terminal.Type(keys::kF7);
  EnterFileName(terminal, "A.CNF");
  ASSERT_TRUE(run.WaitResting()) << terminal.Screen();
  EXPECT_NE(terminal.Row(kValueRow).find("16- 31  0A"), std::string::npos) << terminal.Screen();

  // A texts file changes only the Alternative Texts: form 1 keeps its value.
  std::string texts = "7402TEEXTP1AU*U*" + std::string(720, '\x10');
  texts[16] = 0x24;  // "T"
  { std::ofstream(run.Path("T.TXT"), std::ios::binary) << texts; }
  terminal.Click(kValueColumn, kValueRow);
  terminal.Type("66");
  terminal.Type(keys::kEnter);
  terminal.Type(keys::kF7);
  EnterFileName(terminal, "T.TXT");
  ASSERT_TRUE(run.WaitResting()) << terminal.Screen();
  EXPECT_NE(terminal.Row(kValueRow).find("16- 31  66"), std::string::npos) << terminal.Screen();
  EXPECT_EQ(run.Quit(), 0);
}

}  // namespace
