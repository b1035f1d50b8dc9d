#include "phone/app/file_name_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone/phone_fixture.h"
#include "platform/key_code.h"

namespace type7402 {
namespace {

class FileNamePromptTest : public PhoneTest {
 protected:
  FileNamePromptTest() { app->FileNames().startup = false; }
};

TEST_F(FileNamePromptTest, FirstRequestOfTheRunIsAnsweredWithoutAsking) {
  app->FileNames().startup = true;
  const std::string before = ScreenText(video);
  const FileNameAnswer first = app->AskFileName(true, FileNameKind::kShortNumbers);
  EXPECT_TRUE(first.accepted);
  EXPECT_EQ(first.name, "TYPE7402.CNF");
  EXPECT_EQ(ScreenText(video), before);

  keyboard.Push({kKeyEnter});
  const FileNameAnswer second = app->AskFileName(false, FileNameKind::kConfigurationLoad);
  EXPECT_TRUE(second.accepted);
  EXPECT_EQ(second.name, "TYPE7402.CNF");
  ASSERT_EQ(keyboard.screens.size(), 1u);
  EXPECT_EQ(Row(ScreenAtKey(0), 12).substr(4, 13), "Name for load");
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
}

TEST_F(FileNamePromptTest, EditsTheNameLikeALineEditor) {
  struct Case {
    const char* name;
    bool insert;
    std::vector<KeyCode> keys;  // Enter follows
    std::string expected;
  };
  std::vector<KeyCode> fortyOne{kKeyCtrlX};
  for (int i = 0; i < 41; ++i) fortyOne.push_back({'a', 0});
  std::vector<KeyCode> fortyTwo = fortyOne;
  fortyTwo.push_back({'b', 0});
  std::vector<KeyCode> insertIntoFull = fortyOne;
  insertIntoFull.insert(insertIntoFull.end(), {kKeyInsert, kKeyHome, {'b', 0}});

  const Case cases[] = {
      {"overwrite at the start", false, {{'x', 0}, {'y', 0}, {'z', 0}}, "XYZTION1.SAV"},
      {"insert at the start", true, {{'x', 0}, {'y', 0}, {'z', 0}}, "XYZSTATION1.SAV"},
      {"Insert key switches to inserting",
       false,
       {{'x', 0}, kKeyInsert, {'y', 0}},
       "XYTATION1.SAV"},
      {"End and Backspace",
       false,
       {kKeyEnd, kKeyBackspace, kKeyBackspace, kKeyBackspace, {'c', 0}, {'n', 0}, {'f', 0}},
       "STATION1.CNF"},
      {"overwrite past the end grows the name", false, {kKeyEnd, {'x', 0}}, "STATION1.SAVX"},
      {"Home, Right and Del",
       false,
       {kKeyEnd, kKeyHome, kKeyRight, kKeyRight, kKeyDelete},
       "STTION1.SAV"},
      {"Left and Backspace stop at the start",
       false,
       {kKeyLeft, kKeyBackspace, {'q', 0}},
       "QTATION1.SAV"},
      {"Right and Del stop at the end",
       false,
       {kKeyEnd, kKeyRight, kKeyDelete, {'!', 0}},
       "STATION1.SAV!"},
      {"a blank is not taken", false, {{' ', 0}, {0x8E, 0}}, "\x8ETATION1.SAV"},
      {"characters above 167 are not taken", false, {{0xB3, 0}}, "STATION1.SAV"},
      {"Ctrl-X empties the name", false, {kKeyEnd, kKeyCtrlX}, ""},
      {"41 characters at most", false, fortyTwo, std::string(41, 'A')},
      {"inserting into a full name drops its last character", false, insertIntoFull,
       "B" + std::string(40, 'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->FileNames() = FileNameSlots{};
    app->FileNames().startup = false;
    keyboard.insertActive = c.insert;
    for (const KeyCode key : c.keys) keyboard.Push({key});
    keyboard.Push({kKeyEnter});
    const FileNameAnswer answer = app->AskFileName(true, FileNameKind::kStationSave);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.name, c.expected);
    EXPECT_EQ(app->FileNames().names[1], c.expected);
    // Line 4 of the box, columns 1..41: the name, then "_" to the end.
    std::string field = c.expected;
    field.resize(41, '_');
    EXPECT_EQ(Row(keyboard.screens.back(), 15).substr(4, 41), field);
    EXPECT_EQ(SavedAreaCount(textScreen), 0u);
    EXPECT_EQ(keyboard.Pending(), 0u);
  }
}

TEST_F(FileNamePromptTest, ShowsTheKindInTheSavePromptAndItsButtons) {
  struct Case {
    FileNameKind kind;
    bool save;
    const char* title;
  };
  const Case cases[] = {
      {FileNameKind::kStationSave, true, "Name for configuration save"},
      {FileNameKind::kShortNumbers, true, "Name for short number save"},
      {FileNameKind::kTextsSave, true, "Name for alternative texts save"},
      {FileNameKind::kShortNumbers, false, "Name for load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    keyboard.screens.clear();
    keyboard.Push({kKeyEnter});
    app->AskFileName(c.save, c.kind);
    const std::string& screen = ScreenAtKey(0);
    const std::string title = c.title;
    EXPECT_EQ(Row(screen, 12).substr(4, title.size() + 1), title + " ");
    EXPECT_EQ(Row(screen, 13).substr(4, 8), "file is:");
    EXPECT_EQ(Row(screen, 18).substr(4, 15), "\xB3  <\xD9  \xB3 Accept");
    EXPECT_EQ(Row(screen, 21).substr(4, 15), "\xB3 Esc  \xB3 Cancel");
  }
}

TEST_F(FileNamePromptTest, EscKeepsTheEditForTheNextPromptOfThatKind) {
  keyboard.Type("ab");
  keyboard.Push({kKeyEsc});
  const FileNameAnswer cancelled = app->AskFileName(false, FileNameKind::kShortNumbers);
  EXPECT_FALSE(cancelled.accepted);
  EXPECT_EQ(cancelled.name, "ABORTN1.TXT");

  keyboard.Push({kKeyEnter});
  const FileNameAnswer again = app->AskFileName(true, FileNameKind::kShortNumbers);
  EXPECT_TRUE(again.accepted);
  EXPECT_EQ(again.name, "ABORTN1.TXT");
  EXPECT_EQ(app->FileNames().names[1], "STATION1.SAV");
}

TEST_F(FileNamePromptTest, ButtonsAnswerLikeEnterAndEsc) {
  struct Case {
    const char* name;
    int row;  // the button's middle line on screen
    bool accepted;
  };
  // The box's corner is 4,11; Accept covers rows 17..19, Cancel 20..22.
  const Case cases[] = {{"Accept", 18, true}, {"Cancel", 21, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.ScheduleIn(1'000'000, [this, c] { mouse.Click(7, c.row); });
    const FileNameAnswer answer = app->AskFileName(true, FileNameKind::kStationSave);
    EXPECT_EQ(answer.accepted, c.accepted);
    EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  }
}

}  // namespace
}  // namespace type7402
