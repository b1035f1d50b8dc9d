/*
 * Tests the menu compiler from outside, by running the data tool through the shell and looking at
 * its exit status, its messages and the file it writes. The fixture supplies the source text, the
 * command and a private directory. One test pins the record layout byte for byte, others pin the
 * refusals, and one loads the shipped menu through MenuController to check the entries as the
 * program will see them. The tool and the shipped menu file must therefore be built before the
 * suite runs.
 */
#include "menu_compiler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/input/key_names.h"
#include "support/temporary_directory.h"
#include "ui/menu/menu_controller.h"
#include "ui/menu/menu_tree.h"

namespace type7402 {
namespace {

namespace fs = std::filesystem;

// The status stays -1 when the pipe could not be opened or the command did not exit normally, so
// it cannot be mistaken for one of the tool's own exit codes.
struct ToolRun {
  int status = -1;
  std::string output;
};

class MenuCompilerTest : public ::testing::Test {
 protected:
  // A directory of the test's own: runs of the suite from several trees at
  // once must not share one.
  fs::path Dir() const { return work.Path(); }

  std::string WriteSource(const std::string& text) const {
    const fs::path path = Dir() / "menu.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // Runs the tool as the build does; stderr is captured.
  ToolRun Compile(const std::string& source, const std::string& output) const {
    // Single quotes keep paths with spaces in one piece. 2>&1 sends the error text into the pipe,
    // which would otherwise carry standard output alone.
    const std::string command =
        std::string("'") + TYPE7402_DATATOOL + "' menu '" + source + "' '" + output + "' 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
    // Called once the output has been read to its end. The value is a wait status, from which the
    // exit code still has to be extracted.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // A file that does not exist gives an empty vector, so a comparison with expected bytes fails
  // instead of throwing.
  static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  TemporaryDirectory work{"type7402-menu"};
};

// Covers comments on lines of their own and after a record, escaped quotes, and a letter outside
// ASCII. The two UTF-8 bytes of Ö become the single screen byte 153, so the item's text counts 12
// characters.
TEST_F(MenuCompilerTest, RecordsInTheLayoutTheProgramReads) {
  const std::string source = WriteSource(
      "# a comment line\n"
      "title 1 3 Alt-A A \" About \"   # and a trailing one\n"
      "item 1 2 F1 \xC3\x96 \"\xC3\x96sten \\\"7402\\\"\"\n");
  const std::string output = (Dir() / "TYPE7402.MNU").string();
  const ToolRun run = Compile(source, output);
  ASSERT_EQ(run.status, 0) << run.output;
  // The item first, the title last: the program puts each record in front.
  const std::vector<std::uint8_t> expected = {
      // item: F1 = (0, 3Bh), column 2, row 1, kind 1, ident 1, "Östen "7402"",
      // hot letter Ö (153), shown at position 1
      0x00, 0x3B, 0x02, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x0C, 0x99, 's', 't', 'e', 'n', ' ',
      '"', '7', '4', '0', '2', '"', 0, 0, 0, 0, 0, 0, 0, 0, 0x99, 0x01, 0, 0, 0, 0, 0, 0,
      // title: Alt-A = (0, 1Eh), column 3, row 1, kind 0, menu 1, " About ",
      // hot letter A, shown
      0x00, 0x1E, 0x03, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x07, ' ', 'A', 'b', 'o', 'u', 't', ' ',
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 0x01, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ReadBytes(output), expected);
}

TEST_F(MenuCompilerTest, RefusalsNameTheLine) {
  const std::string title1 = "title 1 3 Alt-A A \" About \"\n";
  struct Case {
    const char* name;
    std::string source;
    std::string error;  // after "path:"
  };
  // Some limits traced: the 7 characters of " About " at column 3 fill columns 3..9, so a second
  // title at 8 overlaps. Five characters at column 77 would end at 81. A title at column 70 has
  // its box from 69 to 80, leaving 10 columns inside, too few for 11 characters starting at column
  // 2. The source without a title has no line to blame, so its message follows the colon directly.
  const Case cases[] = {
      {"item before the first title", "item 1 2 F1 R \"Read\"\n", "1: item before the first title"},
      {"titles out of order", title1 + "title 3 20 Alt-T T \"Two\"\n",
       "2: title 3 out of order: title 2 comes next"},
      {"first title not 1", "title 2 3 Alt-A A \" About \"\n",
       "1: title 2 out of order: title 1 comes next"},
      {"items out of order", title1 + "item 2 2 F1 R \"Read\"\n",
       "2: item 2 out of order: item 1 comes next"},
      {"duplicate shortcut", title1 + "item 1 2 F1 R \"Read\"\nitem 2 2 f1 W \"Write\"\n",
       "3: shortcut F1 is already used on line 2"},
      {"a title's shortcut again on an item", title1 + "item 1 2 alt-a R \"Read\"\n",
       "2: shortcut Alt-A is already used on line 1"},
      {"Alt-Z is the hiding key", title1 + "item 1 2 Alt-Z R \"Read\"\n",
       "2: Alt-Z is the key that hides pull-down items"},
      {"unknown key", title1 + "item 1 2 Ctrl-R R \"Read\"\n",
       "2: unknown key \"Ctrl-R\": a shortcut is Alt-A..Alt-Z, Alt-0..Alt-9 or F1..F10"},
      {"text over 20 characters", title1 + "item 1 1 F1 R \"Read the telephone now\"\n",
       "2: text of 22 characters: at most 20 fit"},
      {"a character the screen lacks", title1 + "item 1 2 F1 R \"Read \xE2\x82\xAC\"\n",
       "2: \"\xE2\x82\xAC\" is not a character of the screen"},
      {"item past the right frame", "title 1 70 Alt-A A \"About\"\nitem 1 2 F1 R \"Read it all\"\n",
       "2: item runs past the right frame of its pull-down, which has 10 columns inside"},
      {"item at column 2 with 20 characters", title1 + "item 1 2 F1 R \"Read the telephone!!\"\n",
       "2: item runs past the right frame of its pull-down, which has 20 columns inside"},
      {"title at column 1", "title 1 1 Alt-A A \"About\"\n",
       "1: title at column 1: its pull-down's frame would run off the left of the screen"},
      {"title past column 80", "title 1 77 Alt-A A \"About\"\n", "1: title runs past column 80"},
      {"titles overlap", title1 + "title 2 8 Alt-T T \"Tele\"\n",
       "2: title overlaps or precedes title 1 on the bar"},
      {"hot letter in lower case", "title 1 3 Alt-A a \"about\"\n",
       "1: hot letter a must be upper case"},
      {"hot letter not in the text", title1 + "item 1 2 F1 W \"Read\"\n",
       "2: hot letter W does not occur in the text"},
      {"hot letter of the title again on an item", title1 + "item 1 2 F1 A \"Again\"\n",
       "2: hot letter A is already used in this pull-down, line 1"},
      {"hot letter twice on the bar", title1 + "title 2 20 Alt-B A \"Again\"\n",
       "2: hot letter A is already used on the bar, line 1"},
      {"no title", "# nothing\n", " no title"},
      {"unclosed text", title1 + "item 1 2 F1 R \"Read\n", "2: text without its closing quote"},
      {"wrong field count", title1 + "item 1 2 F1 \"Read\"\n",
       "2: expected: title|item NUMBER COLUMN KEY HOT \"TEXT\""},
      {"shown key is another key", title1 + "item 1 2 F1 R \"Read             F2\"\n",
       "2: the text shows the key F2, but the item's shortcut is F1"},
      {"shown key spelled otherwise", title1 + "item 1 2 Alt-X Q \"Quit          ALT-X\"\n",
       "2: the text shows the key ALT-X, but the item's shortcut is Alt-X"},
      {"shown key holds the hot letter", title1 + "item 1 2 Alt-I I \"Import        Alt-I\"\n",
       "2: the shown key Alt-I holds the hot letter I, which would be highlighted in it too"},
      {"shown key not right-aligned", title1 + "item 1 2 F1 R \"Read    F1\"\n",
       "2: the shown key F1 ends at column 11: right-align it at column 20"},
      {"shown key runs past the frame", title1 + "item 1 3 F1 R \"Read              F1\"\n",
       "2: item runs past the right frame of its pull-down, which has 20 columns inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = WriteSource(c.source);
    const std::string output = (Dir() / "TYPE7402.MNU").string();
    // Clears the way for the last check of the loop: a refused source must leave no output, and a
    // file from an earlier run would hide the difference.
    fs::remove(output);
    const ToolRun run = Compile(source, output);
    EXPECT_EQ(run.status, 1);
    // The whole output is compared, so a second message or a changed wording fails too.
    EXPECT_EQ(run.output, source + ":" + c.error + "\n");
    EXPECT_FALSE(fs::exists(output));
  }
}

TEST_F(MenuCompilerTest, PullDownMayNotRunPastRow25) {
  std::string text = "title 1 3 Alt-A A \" About \"\n";
  for (int i = 1; i <= 23; ++i) {
    // Starts at B because the title already uses A. Items 11 to 23 take Alt-L to Alt-X, which
    // avoids both the title's Alt-A and the reserved Alt-Z, so the row limit is the one rule
    // broken.
    const char hot = static_cast<char>('A' + i);  // B..X
    const std::string key = i <= 10 ? "F" + std::to_string(i) : "Alt-" + std::string(1, hot);
    text += "item " + std::to_string(i) + " 2 " + key + " " + hot + " \"" + hot + "\"\n";
  }
  const std::string source = WriteSource(text);
  const ToolRun run = Compile(source, (Dir() / "TYPE7402.MNU").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, source + ":24: pull-down runs past row 25: at most 22 items\n");
}

// The shipped menu as the program loads it: the titles and items the main
// loop dispatches on, keys and letters that can all be used, and boxes that
// stay on the screen.
TEST_F(MenuCompilerTest, ShippedMenuFitsTheMainLoop) {
  // Each of these objects is made from the ones before it, so the order of the four declarations
  // matters.
  const Services services;  // the menu is only loaded and looked at: nothing is drawn
  Screen screen{.video = services.video};
  InputDevice input{services};
  MenuController app{screen, input};
  ASSERT_EQ(app.LoadMenu(std::string(TYPE7402_BUILD_DIR) + "/data/TYPE7402.MNU"), kMenuLoaded);
  // Fatal, because `items` below has room for menus 1 to 5 and is indexed by a counter that goes
  // up with each title.
  ASSERT_EQ(app.TitleCount(), 5);

  // Indexed by menu number; entry 0 stays empty.
  std::vector<std::vector<std::string>> items(6);
  std::set<std::pair<std::uint8_t, std::uint8_t>> shortcuts;
  std::set<std::uint8_t> barLetters;
  std::uint16_t menu = 0;
  const MenuItem* title = nullptr;
  // The hot letters of the current pull-down, its title's included.
  std::set<std::uint8_t> dropLetters;
  for (const MenuItem* e = app.FirstEntry(); e != nullptr; e = e->next.get()) {
    SCOPED_TRACE(e->text);
    EXPECT_NE(e->shown, 0);
    EXPECT_TRUE(e->keyChar != 0 || e->keyScan != 0);
    EXPECT_TRUE(shortcuts.insert({e->keyChar, e->keyScan}).second) << "shortcut used twice";
    EXPECT_NE(e->text.find(static_cast<char>(e->hotLetter)), std::string::npos);
    // The insertion runs for titles as well, but a title may share a letter with the pull-down
    // before it. Its own set begins further down, where `dropLetters` is reset to the title's
    // letter.
    EXPECT_TRUE(dropLetters.insert(e->hotLetter).second || e->IsTitle())
        << "hot letter used twice in a pull-down";
    if (e->IsTitle()) {
      ++menu;
      title = e;
      EXPECT_EQ(e->MenuNumber(), menu);
      EXPECT_EQ(e->ident >> 8, 0);
      EXPECT_EQ(e->row, 1);
      // The pull-down's frame starts one column left of its title, so a title at column 1 would
      // put it off the screen.
      EXPECT_GE(e->col, 2);
      EXPECT_LE(e->col + e->text.size() - 1, 80u);
      EXPECT_TRUE(barLetters.insert(e->hotLetter).second) << "hot letter used twice on the bar";
      dropLetters = {e->hotLetter};
      continue;
    }
    // The first entry must be a title; the lines below read its column and use its number as an
    // index.
    ASSERT_NE(title, nullptr);
    items[menu].push_back(e->text);
    // The Telephone, Short numbers and Port items show their shortcut at the
    // right end of the interior; the Edit items are the forms' titles.
    const std::string key = KeyName(KeyCode{e->keyChar, e->keyScan});
    // An item at column 2 with 19 characters ends at column 20, the last one inside a full-width
    // box. The comparison works both ways: menus 2, 4 and 5 must show their key, and menus 1 and 3
    // must not.
    const bool showsKey = e->text.size() == 19 && e->text.ends_with(" " + key);
    EXPECT_EQ(showsKey, menu == 2 || menu == 4 || menu == 5);
    // The item was added to the list just above, so the size is its position counted from 1.
    EXPECT_EQ(e->ident, items[menu].size()) << "identifier differs from its position";
    const int x1 = title->col - 1;
    // The box is 22 columns wide including its frame, cut off at column 80. For a title at column
    // 3, x1 is 2 and the right frame is at 23, which leaves 20 columns inside.
    const int interior = std::min(x1 + 21, 80) - x1 - 1;
    EXPECT_LE(e->col + static_cast<int>(e->text.size()) - 1, interior);
    // Bar, top frame line, the items so far and the bottom frame line. As it is repeated for each
    // item, the last one checks the full height.
    EXPECT_LE(1 + 1 + static_cast<int>(items[menu].size()) + 1, 25);
  }
  EXPECT_FALSE(shortcuts.contains({0, 0x2C})) << "Alt-Z hides items";

  EXPECT_EQ(items[1].size(), 1u);
  EXPECT_EQ(items[2].size(), 7u);
  EXPECT_EQ(items[2][0], "Read             F2");
  EXPECT_EQ(items[2][6], "Quit          Alt-X");
  // Fatal, because the loop below reads up to index 8. The Country records sit at index 1 to 8,
  // after Customer Data at 0.
  ASSERT_GE(items[3].size(), 10u);
  EXPECT_EQ(items[3][0], "Customer Data");
  for (std::size_t record = 1; record <= 8; ++record) {
    EXPECT_EQ(items[3][record], "Country record " + std::to_string(record));
  }
  EXPECT_EQ(items[4].size(), 3u);
  EXPECT_EQ(items[5].size(), 1u);

  // Alt-letters left for the edit forms' fields.
  int freeAltLetters = 0;
  // Scan codes of the letters without 0x2C, which is Alt-Z and reserved for hiding items. A
  // field's key may not be a menu shortcut, so each letter the menu takes is lost to the forms.
  for (const std::uint8_t scan :
       {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
        0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32}) {
    if (!shortcuts.contains({0, scan})) ++freeAltLetters;
  }
  EXPECT_GE(freeAltLetters, 12);
}

// Tells the two failing exit codes apart: 2 for a wrong command line, such as one argument too few
// or an unknown command, and 1 for a source that is refused. An unreadable source belongs to the
// second kind, and its message has no line number.
TEST_F(MenuCompilerTest, UsageAndUnreadableSource) {
  const std::string oneArgument = std::string("'") + TYPE7402_DATATOOL + "' menu only 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(oneArgument.c_str())), 2);
  const std::string missing = (Dir() / "missing.txt").string();
  const ToolRun run = Compile(missing, (Dir() / "out.MNU").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, missing + ": cannot be read\n");

  const std::string command = std::string("'") + TYPE7402_DATATOOL + "' nonsense 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace type7402
