#include <gtest/gtest.h>

#include <string>

#include "phone/phone_fixture.h"
#include "phone/temp_directory.h"
#include "platform/key_code.h"

namespace type7402 {
namespace {

std::string ConfigurationFile(char fill) {
  return "7402CONFGP1AU*U*" + std::string(77 + 1104 + 720, fill);
}

class FileCommandsTest : public PhoneTest {
 protected:
  TempDirectory dir;
};

TEST_F(FileCommandsTest, StartUpLoadIsSilent) {
  dir.Put("type7402.cnf", ConfigurationFile('\x05'));
  app->LoadCommand();
  EXPECT_TRUE(keyboard.screens.empty());  // neither prompt nor error box
  EXPECT_EQ(app->Memory().customerData[0], 5);
  EXPECT_EQ(app->Memory().customerData[57], 1);  // January 2010
  EXPECT_EQ(app->Memory().customerData[60], 1);
  EXPECT_EQ(app->Memory().alternativeTexts[0], 5);
  EXPECT_TRUE(app->TextsLoaded());  // the status line no longer says "texts blank"
}

TEST_F(FileCommandsTest, StartUpLoadWithoutConfigurationShowsOneError) {
  keyboard.Push({kKeyEnter});
  app->LoadCommand();
  ASSERT_EQ(keyboard.screens.size(), 1u);
  EXPECT_TRUE(Shows(ScreenAtKey(0), "Unable to open LOAD file.")) << ScreenAtKey(0);
  EXPECT_FALSE(Shows(ScreenAtKey(0), "ENTER FILE NAME"));
  EXPECT_EQ(app->Memory().alternativeTexts[0], 16);
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  EXPECT_FALSE(app->TextsLoaded());
}

TEST_F(FileCommandsTest, LoadCommandAsksAndLoadsTheTypedFile) {
  app->FileNames().startup = false;
  dir.Put("station1.sav", "7402DAATAP1AU*U*" + std::string(77 + 1104, '\x09'));
  keyboard.Push({kKeyCtrlX});
  keyboard.Type("station1.sav");
  keyboard.Push({kKeyEnter});
  app->LoadCommand();
  EXPECT_EQ(keyboard.screens.size(), 14u);       // only the prompt's keys
  EXPECT_EQ(app->Memory().customerData[57], 9);  // a station file is not stamped
  EXPECT_EQ(app->Memory().countryData[7][137], 9);
  EXPECT_EQ(app->Memory().alternativeTexts[0], 16);
  EXPECT_EQ(app->FileNames().names[0], "STATION1.SAV");
  EXPECT_FALSE(app->TextsLoaded()) << "a station file holds no texts";
}

TEST_F(FileCommandsTest, SaveAsksBeforeReplacingAnExistingFile) {
  dir.Put("station1.sav", "earlier");
  app->FileNames().startup = false;
  app->Memory().customerData[0] = 'Q';

  keyboard.Push({kKeyEnter});
  keyboard.Type("n");
  app->SaveCommand(kStationAreas);
  ASSERT_EQ(keyboard.screens.size(), 2u);
  EXPECT_TRUE(Shows(ScreenAtKey(1), "File already exists!")) << ScreenAtKey(1);
  EXPECT_TRUE(Shows(ScreenAtKey(1), "overwrite it (Y/N) ?"));
  EXPECT_EQ(dir.Get("station1.sav"), "earlier");

  keyboard.Push({kKeyEnter, kKeyEsc});
  app->SaveCommand(kStationAreas);
  EXPECT_EQ(dir.Get("station1.sav"), "earlier");

  keyboard.Push({kKeyEnter});
  keyboard.Type("y");
  app->SaveCommand(kStationAreas);
  const std::string saved = dir.Get("station1.sav");
  ASSERT_EQ(saved.size(), 1197u);
  EXPECT_EQ(saved.substr(0, 17), "7402DAATAP1AU*U*Q");
  EXPECT_FALSE(dir.Has("STATION1.SAV"));
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
}

TEST_F(FileCommandsTest, EmptyNameShowsAnEmptyErrorBox) {
  app->FileNames().startup = false;
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "load");
    keyboard.screens.clear();
    keyboard.Push({kKeyCtrlX, kKeyEnter, kKeyEnter});
    if (save) {
      app->SaveCommand(kStationAreas);
    } else {
      app->LoadCommand();
    }
    ASSERT_EQ(keyboard.screens.size(), 3u);
    const std::string& screen = ScreenAtKey(2);
    EXPECT_TRUE(Shows(screen, " ERROR ")) << screen;
    EXPECT_FALSE(Shows(screen, "file"));
    EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  }
}

}  // namespace
}  // namespace type7402
