#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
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
  EXPECT_TRUE(app->TextsHeld());  // the status line no longer says "texts blank"
  EXPECT_EQ(app->Source(kAreaAlternativeTexts), AreaSource::kLoaded);
}

TEST_F(FileCommandsTest, StartUpLoadWithoutConfigurationShowsOneError) {
  keyboard.Push({kKeyEnter});
  app->LoadCommand();
  ASSERT_EQ(keyboard.screens.size(), 1u);
  EXPECT_TRUE(Shows(ScreenAtKey(0), "Unable to open LOAD file.")) << ScreenAtKey(0);
  EXPECT_FALSE(Shows(ScreenAtKey(0), "ENTER FILE NAME"));
  EXPECT_EQ(app->Memory().alternativeTexts[0], 16);
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  EXPECT_FALSE(app->TextsHeld());
  EXPECT_EQ(app->Source(kAreaAlternativeTexts), AreaSource::kNothing);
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
  EXPECT_FALSE(app->TextsHeld()) << "a station file holds no texts";
  EXPECT_EQ(app->Source(kAreaCustomerData), AreaSource::kLoaded);
  EXPECT_EQ(app->Source(kAreaAlternativeTexts), AreaSource::kNothing);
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

// Program and a save that writes texts ask first when the texts in memory
// hold nothing: never read or loaded (a read brings no texts), or loaded
// blank. Texts loaded or edited go without the question. Only "Y" goes on.
TEST_F(FileCommandsTest, TextsNothingHeldAreNeitherProgrammedNorSavedUnasked) {
  struct Case {
    const char* name;
    std::function<void(ScriptedPhone&)> arrange;
    bool asks;
  };
  app->FileNames().startup = false;
  const Case cases[] = {
      {"a fresh memory", [](ScriptedPhone&) {}, true},
      {"a read brings no texts",
       [this](ScriptedPhone& telephone) {
         telephone.readFrames[1] =
             ScriptedPhone::Frames(std::vector<std::uint8_t>(77, 3), 77, true);
         app->ReadPhone(kReadAreas);
         EXPECT_EQ(app->Source(kAreaCustomerData), AreaSource::kRead);
       },
       true},
      {"texts loaded blank",
       [this](ScriptedPhone&) {
         dir.Put("BLANK.CNF", ConfigurationFile('\x10'));
         keyboard.Push({kKeyCtrlX});
         keyboard.Type("blank.cnf");
         keyboard.Push({kKeyEnter});
         app->LoadCommand();
         EXPECT_EQ(app->Source(kAreaAlternativeTexts), AreaSource::kLoaded);
       },
       true},
      {"texts loaded",
       [this](ScriptedPhone&) {
         dir.Put("TEXTS.CNF", ConfigurationFile('\x11'));
         keyboard.Push({kKeyCtrlX});
         keyboard.Type("texts.cnf");
         keyboard.Push({kKeyEnter});
         app->LoadCommand();
       },
       false},
      {"texts edited",
       [this](ScriptedPhone&) {
         app->Memory().alternativeTexts[5] = 0x21;
         EXPECT_EQ(app->Source(kAreaAlternativeTexts), AreaSource::kEdited);
       },
       false},
  };
  const char* const kWarning = "Texts blank in memory: the";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh application: nothing has filled its memory yet.
    app.reset();
    app = std::make_unique<ServiceApp>(Settings{}, services, textScreen, inputModule.device);
    app->Link().Port().SetPortTable(&ports);
    ASSERT_TRUE(app->OpenChosenPort(1));
    app->FileNames().startup = false;
    const auto fresh = FreshPhone([](ScriptedPhone&) {});
    c.arrange(*fresh);
    clock.AdvanceUs(60'000'000);  // a quiet line for what follows
    EXPECT_EQ(app->TextsHeld(), !c.asks);

    // Program: "N" to the warning sends nothing and asks nothing more.
    keyboard.screens.clear();
    keyboard.Type("n");
    app->ProgramPhone(kProgramAreas);
    ASSERT_EQ(keyboard.screens.size(), 1u);
    EXPECT_EQ(Shows(ScreenAtKey(0), kWarning), c.asks) << ScreenAtKey(0);
    if (c.asks) {
      EXPECT_TRUE(Shows(ScreenAtKey(0), "telephone's texts would")) << ScreenAtKey(0);
      EXPECT_TRUE(Shows(ScreenAtKey(0), "become blank! Go on (Y/N) ?")) << ScreenAtKey(0);
      keyboard.screens.clear();
      // "Y" to it leads to the usual question, and on to the telephone.
      keyboard.Type("yy");
      app->ProgramPhone(kProgramAreas);
      ASSERT_EQ(keyboard.screens.size(), 2u);
      EXPECT_TRUE(Shows(ScreenAtKey(1), "Program mobile telephone!")) << ScreenAtKey(1);
    }
    // Customer Data and the texts; no Country record is used.
    EXPECT_EQ(fresh->writtenBlocks.size(), c.asks ? 2u : 0u);
    clock.AdvanceUs(60'000'000);  // a quiet line for what follows

    // Saving a configuration file, whose name decides that it holds texts.
    keyboard.screens.clear();
    keyboard.Push({kKeyCtrlX});
    keyboard.Type("new.cnf");
    keyboard.Push({kKeyEnter});
    keyboard.Type("n");
    app->SaveCommand(kStationAreas);
    EXPECT_EQ(dir.Has("NEW.CNF"), !c.asks);
    if (c.asks) {
      EXPECT_TRUE(Shows(keyboard.screens.back(), "file's texts would")) << keyboard.screens.back();
    }
    std::filesystem::remove("NEW.CNF");
    // A station file holds no texts: nothing to ask.
    keyboard.Push({kKeyCtrlX});
    keyboard.Type("new.sav");
    keyboard.Push({kKeyEnter});
    app->SaveCommand(kStationAreas);
    EXPECT_TRUE(dir.Has("NEW.SAV"));
    std::filesystem::remove("NEW.SAV");
    EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  }
}

}  // namespace
}  // namespace type7402
