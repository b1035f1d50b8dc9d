/*
 * Checks how a menu file becomes a linked list of titles and items, and how that list is drawn as
 * a bar and pull-down boxes. The loading tests write records to a file, some of them damaged, and
 * compare the result code, the reason and the entries kept. The drawing tests set positions with
 * Highlight, call DrawBar, OpenDrop or DrawDrop, and read characters and colours back from the
 * fake video memory. Highlight comes before the drawing call, because the drawing uses the
 * positions it sets.
 */
#include "ui/menu/menu_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/screen_text.h"
#include "ui/menu/menu_controller.h"
#include "ui/menu_fixture.h"

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the encoded record as a vector, so that a test can change single bytes or cut it short
// before writing it.
Bytes Record(const MenuRecord& r) {
  const auto bytes = RecordBytes(r);
  return Bytes(bytes.begin(), bytes.end());
}

struct Summary {
  std::uint8_t kind;
  std::uint16_t ident;
  std::string text;
  friend bool operator==(const Summary&, const Summary&) = default;
};

std::vector<Summary> ListOf(const MenuController& app) {
  std::vector<Summary> list;
  for (const MenuItem* e = app.FirstEntry(); e != nullptr; e = e->next.get()) {
    list.push_back({e->kind, e->ident, e->text});
  }
  return list;
}

class MenuTreeTest : public MenuTest {};

TEST_F(MenuTreeTest, RecordFieldsAtTheirOffsets) {
  // A title record: Alt-F, column 3, row 1, kind 0, menu 1 with remembered
  // position 2, text " File " with garbage after its length, hot "F", shown,
  // and six bytes that are not read.
  const Bytes record = {0x00, 0x21, 0x03, 0x00, 0x01, 0x00, 0x00, 0x01, 0x02, 0x06, ' ',  'F', 'i',
                        'l',  'e',  ' ',  'X',  'X',  'X',  'X',  0,    0,    0,    0,    0,   0,
                        0,    0,    0,    0,    'F',  0x01, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // The bytes are written by hand, not made by RecordBytes, so an error shared by encoder and
  // loader cannot pass. 10 bytes before the text, 20 of text, the hot letter, the shown flag and 6
  // unread bytes make 38.
  ASSERT_EQ(record.size(), kMenuRecordSize);
  MenuController app{screen, inputModule.device};
  ASSERT_EQ(app.LoadMenu(WriteFile({record})), kMenuLoaded);
  const MenuItem& title = *app.FirstEntry();
  EXPECT_EQ(title.keyChar, 0);
  EXPECT_EQ(title.keyScan, 0x21);
  EXPECT_EQ(title.col, 3);
  EXPECT_EQ(title.row, 1);
  EXPECT_TRUE(title.IsTitle());
  EXPECT_EQ(title.MenuNumber(), 1);
  // Bytes 0x01 and 0x02 load low byte first as ident 0x0201: the low byte is the menu number and
  // the high byte the remembered position, 0x0201 >> 8 = 2.
  EXPECT_EQ(title.ident >> 8, 2);
  EXPECT_EQ(title.text, " File ");
  EXPECT_EQ(title.hotLetter, 'F');
  EXPECT_EQ(title.shown, 1);
  EXPECT_EQ(title.next, nullptr);
  // RememberedPos answers for the title highlighted on the bar, so title 1 is highlighted first.
  app.Highlight(1, app.DropPos());
  EXPECT_EQ(app.RememberedPos(), 2);
}

TEST_F(MenuTreeTest, ListHoldsTheFileInReverseSoTitlesCountFromTheFront) {
  MenuController app{screen, inputModule.device};
  ASSERT_EQ(app.LoadMenu(WriteMenu(TestMenu())), kMenuLoaded);
  // Each record read goes in front of those before it, so a title, which follows its items in the
  // file, comes just before them here. An item belongs to the nearest title ahead of it.
  const std::vector<Summary> expected = {
      {kMenuTitle, 1, " File "},  {kMenuItem, 1, "Open"},    {kMenuItem, 2, "Save"},
      {kMenuItem, 3, "\x99sten"}, {kMenuTitle, 2, " Edit "}, {kMenuItem, 1, "Cut"},
      {kMenuItem, 2, "Edit all"}, {kMenuTitle, 3, " Wide "}, {kMenuItem, 1, "Far item"},
      {kMenuTitle, 4, " Misc "},
  };
  EXPECT_EQ(ListOf(app), expected);
  EXPECT_EQ(app.TitleCount(), 4);
  // Position 0 is the title itself and items count from 1. Beyond the last item, in a title
  // without items and beyond the last title the result is null.
  ASSERT_NE(app.FindEntry(2, 0), nullptr);
  EXPECT_EQ(app.FindEntry(2, 0)->text, " Edit ");
  ASSERT_NE(app.FindEntry(2, 2), nullptr);
  EXPECT_EQ(app.FindEntry(2, 2)->text, "Edit all");
  EXPECT_EQ(app.FindEntry(2, 3), nullptr);
  EXPECT_EQ(app.FindEntry(4, 1), nullptr);
  EXPECT_EQ(app.FindEntry(5, 0), nullptr);
}

TEST_F(MenuTreeTest, LoadResults) {
  const Bytes title = Record({kAltF, 3, kMenuTitle, 1, " File ", 'F'});
  const Bytes item = Record({kF2, 2, kMenuItem, 1, "Open", 'O'});
  Bytes unknownKind = item;
  unknownKind[kMenuKindAt] = 2;
  const Bytes shortRecord(title.begin(), title.begin() + 20);
  struct Case {
    const char* name;
    std::vector<Bytes> records;  // file order
    std::uint16_t code;
    // Entries left in the list after the load: an invalid file leaves none, while a truncated one
    // keeps the whole records read before the break.
    std::size_t kept;
    const char* reason;  // empty when it loads
  };
  const Case cases[] = {
      {"whole file", {item, title}, kMenuLoaded, 2, ""},
      {"empty file: no title", {}, kMenuFileInvalid, 0, "empty"},
      {"items only: no title", {item, item}, kMenuFileInvalid, 0, "no menu title"},
      {"a record of kind 2",
       {unknownKind, item, title},
       kMenuFileInvalid,
       0,
       "a record of unknown kind"},
      {"short last record", {item, title, shortRecord}, kMenuFileReadError, 2, "truncated record"},
      {"as many records as a menu can number", std::vector<Bytes>(kMaxMenuRecords, title),
       kMenuLoaded, kMaxMenuRecords, ""},
      {"one record more", std::vector<Bytes>(kMaxMenuRecords + 1, title), kMenuFileInvalid, 0,
       "more than 65535 records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuController app{screen, inputModule.device};
    CallResult failure;
    EXPECT_EQ(app.LoadMenu(WriteFile(c.records), &failure), c.code);
    EXPECT_EQ(ListOf(app).size(), c.kept);
    EXPECT_EQ(failure.Reason(), c.reason);
  }

  MenuController app{screen, inputModule.device};
  CallResult failure;
  EXPECT_EQ(app.LoadMenu(MenuPath() + ".missing", &failure), kMenuFileNotFound);
  EXPECT_EQ(failure.Reason(), "No such file or directory");
  EXPECT_EQ(app.LoadMenu(::testing::TempDir(), &failure), kMenuFileAccessDenied);
  EXPECT_EQ(failure.Reason(), "Is a directory");
  // The two failed loads above left nothing behind, so this one is accepted. The refused load
  // after it must leave the two entries and the one title in place.
  ASSERT_EQ(app.LoadMenu(WriteFile({item, title})), kMenuLoaded);
  EXPECT_EQ(app.LoadMenu(WriteFile({title})), kMenuAlreadyLoaded);
  EXPECT_EQ(ListOf(app).size(), 2u);
  EXPECT_EQ(app.TitleCount(), 1);
}

TEST_F(MenuTreeTest, LongTextIsCutToTwentyCharacters) {
  Bytes title = Record({kAltF, 3, kMenuTitle, 1, "ABCDEFGHIJKLMNOPQRST", 'A'});
  title[kMenuTextAt] = 25;  // the five characters beyond 20 would be the hot letter and more
  MenuController app{screen, inputModule.device};
  ASSERT_EQ(app.LoadMenu(WriteFile({title})), kMenuLoaded);
  EXPECT_EQ(app.FirstEntry()->text, "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(MenuTreeTest, FreeingAVeryLongListDoesNotRecurse) {
  auto app = std::make_unique<MenuController>(screen, inputModule.device);
  std::unique_ptr<MenuItem> head;
  for (int i = 0; i < 1'000'000; ++i) {
    auto entry = std::make_unique<MenuItem>();
    entry->next = std::move(head);
    head = std::move(entry);
  }
  app->SetMenu(std::move(head));
  // Frees the list here. Each entry owns the next, so plain nested destructors would go a million
  // calls deep and could exhaust the stack; the test passes by getting past this line.
  app.reset();
}

TEST_F(MenuTreeTest, BarInColourAndMonochrome) {
  struct Case {
    bool mono;
    std::uint8_t text;
    std::uint8_t hot;
    std::uint8_t mark;
  };
  // Black on light grey, red hot letters, the highlight light grey on
  // black; in monochrome light grey on black, white, black on light grey.
  for (const Case& c : {Case{false, 0x70, 0x74, 0x07}, Case{true, 0x07, 0x0F, 0x70}}) {
    SCOPED_TRACE(c.mono ? "monochrome" : "colour");
    screen.monoMode = c.mono;
    auto app = StartMenu();
    app->Highlight(2, app->DropPos());
    app->DrawBar();
    // 17 + 44 + 19 characters fill the 80 columns, which puts the start of " Wide " at column 62
    // and the M of Misc at 71.
    EXPECT_EQ(RowText(video, 1),
              "   File     Edit " + std::string(44, ' ') + " Wide    Misc      ");
    EXPECT_TRUE(AllAttributes(video, 1, 1, 3, 1, c.text));
    EXPECT_EQ(video.CellAt(4, 1).attribute, c.hot);  // "F"
    EXPECT_TRUE(AllAttributes(video, 5, 1, 11, 1, c.text));
    EXPECT_TRUE(AllAttributes(video, 12, 1, 17, 1, c.mark));  // " Edit " highlighted
    EXPECT_EQ(video.CellAt(63, 1).attribute, c.hot);          // "W"
    EXPECT_TRUE(AllAttributes(video, 72, 1, 80, 1, c.text));
    EXPECT_EQ(video.CellAt(71, 1).attribute, c.hot);  // "M"

    // Later drawings leave the rest of the row alone.
    video.CellAt(40, 1) = Cell{'x', 0x1E};
    // No title is highlighted now, so the E of Edit at column 13 must go back to the hot letter's
    // colour. The x at column 40 lies between titles and must survive.
    app->Highlight(kNoMenu, app->DropPos());
    app->DrawBar();
    EXPECT_EQ(video.CellAt(40, 1), (Cell{'x', 0x1E}));
    EXPECT_EQ(video.CellAt(13, 1).attribute, c.hot);
  }
}

TEST_F(MenuTreeTest, PullDownGeometryAndColours) {
  struct Case {
    const char* name;
    std::uint16_t barPos;
    std::uint16_t dropPos;
    int x1, y1, x2, y2;
    std::string box;
  };
  // The box starts one column left of its title and is 22 columns wide, and its height is the
  // items plus two frame rows: title 1 at column 3 gives columns 2 to 23 and rows 2 to 6. Title 3
  // at 62 would give 61 to 82 and is cut at 80.
  const Case cases[] = {
      {"three items under column 3", 1, 2, 2, 2, 23, 6,
       Cp437("┌────────────────────┐\n"
             "│ Open               │\n"
             "│ Save               │\n"
             "│ \x99sten              │\n"
             "└────────────────────┘")},
      {"a title past column 60 ends at column 80", 3, 1, 61, 2, 80, 4,
       Cp437("┌──────────────────┐\n"
             "│ Far item         │\n"
             "└──────────────────┘")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPattern();
    auto app = StartMenu();
    app->Highlight(c.barPos, c.dropPos);
    app->OpenDrop();
    EXPECT_TRUE(app->DropOpen());
    EXPECT_EQ(BoxText(video, c.x1, c.y1, c.x2, c.y2), c.box);
    EXPECT_TRUE(AllAttributes(video, c.x1, c.y1, c.x2, c.y1, 0x3F));  // white frame on cyan
    EXPECT_TRUE(AllAttributes(video, c.x1, c.y2, c.x2, c.y2, 0x3F));
    // The highlight runs from the item's column to the right frame.
    const int markRow = c.y1 + c.dropPos;
    // In the first case the row is 2 + 2 = 4 and the highlight covers columns 4 to 22; the frame
    // at 23 keeps its own colour.
    EXPECT_TRUE(AllAttributes(video, c.x1 + 2, markRow, c.x2 - 1, markRow, 0x07));
    EXPECT_EQ(video.CellAt(c.x2, markRow).attribute, 0x3F);
    app->CloseDrop();
    EXPECT_FALSE(app->DropOpen());
    EXPECT_EQ(SavedAreaCount(screen), 0u);
  }

  // Items black on cyan with red hot letters, the frame white, the
  // highlight light grey on black; in monochrome light grey on black with
  // white hot letters, a light grey frame, black on light grey.
  struct Colours {
    bool mono;
    std::uint8_t frame, text, hot, mark;
  };
  for (const Colours& c :
       {Colours{false, 0x3F, 0x30, 0x34, 0x07}, Colours{true, 0x07, 0x07, 0x0F, 0x70}}) {
    SCOPED_TRACE(c.mono ? "monochrome" : "colour");
    screen.monoMode = c.mono;
    auto app = StartMenu();
    app->Highlight(1, 1);
    app->OpenDrop();
    EXPECT_TRUE(AllAttributes(video, 2, 2, 23, 2, c.frame));
    EXPECT_TRUE(AllAttributes(video, 2, 3, 2, 5, c.frame));
    EXPECT_TRUE(AllAttributes(video, 4, 3, 22, 3, c.mark));  // "Open", hot letter not set off
    EXPECT_EQ(video.CellAt(4, 4), (Cell{'S', c.hot}));
    EXPECT_TRUE(AllAttributes(video, 5, 4, 22, 4, c.text));
    EXPECT_EQ(video.CellAt(4, 5), (Cell{kCapitalOUmlaut, c.hot}));
    app->CloseDrop();
  }
}

TEST_F(MenuTreeTest, HighlightMovesAndStaysWithinTheItems) {
  auto app = StartMenu();
  app->Highlight(1, 1);
  app->OpenDrop();
  app->Highlight(app->BarPos(), 3);
  // Highlight changes the position alone; DrawDrop shows it and gives the item left behind its
  // normal colours back.
  app->DrawDrop();
  EXPECT_TRUE(AllAttributes(video, 4, 5, 22, 5, 0x07));
  EXPECT_EQ(video.CellAt(4, 3), (Cell{'O', 0x34}));
  EXPECT_TRUE(AllAttributes(video, 5, 3, 22, 3, 0x30));

  // Past the last item the highlight stays on it, and the title remembers.
  app->Highlight(app->BarPos(), 7);
  app->DrawDrop();
  // Position 7 is beyond the three items and comes back as 3, both in the open box and in the
  // title's remembered position.
  EXPECT_EQ(app->DropPos(), 3);
  EXPECT_EQ(app->RememberedPos(), 3);
  EXPECT_TRUE(AllAttributes(video, 4, 5, 22, 5, 0x07));
}

TEST_F(MenuTreeTest, TitleWithoutItemsOpensNoBox) {
  FillPattern();
  const std::string before = ScreenText(video);
  auto app = StartMenu();
  app->Highlight(4, 1);
  app->OpenDrop();
  EXPECT_FALSE(app->DropOpen());
  EXPECT_EQ(app->DropCount(), 0);
  EXPECT_EQ(SavedAreaCount(screen), 0u);
  EXPECT_EQ(ScreenText(video), before);
}

TEST_F(MenuTreeTest, ItemsWiderThanTheirBoxAreCutAtTheFrame) {
  // The tool refuses such a menu; a file made elsewhere must still leave
  // the frame and the other rows whole.
  const std::vector<MenuRecord> menu = {
      {kAltF, 3, kMenuTitle, 1, " File ", 'F'},
      {kF2, 2, kMenuItem, 1, "ABCDEFGHIJKLMNOPQRST", 'A', 1},
      {kF3, 1, kMenuItem, 2, "Second", 'S', 2},
      {kAltE, 76, kMenuTitle, 2, "Edit", 'E'},
      {kF4, 2, kMenuItem, 1, "Long item", 'L', 1},
      {kF5, 2, kMenuItem, 2, "Other", 'O', 2},
  };
  struct Case {
    const char* name;
    std::uint16_t barPos;
    std::uint16_t dropPos;
    int x1, x2;
    std::string box;
  };
  // An item's column counts from the box's left frame: column 2 leaves 19 of the 20 interior
  // cells, so the T is lost. In the second box the interior is columns 76 to 79 and the text
  // starts at 77, leaving three characters.
  const Case cases[] = {
      {"text at column 2 of 20", 1, 1, 2, 23,
       Cp437("┌────────────────────┐\n"
             "│ ABCDEFGHIJKLMNOPQRS│\n"
             "│Second              │\n"
             "└────────────────────┘")},
      {"a box of four columns at the edge", 2, 2, 75, 80,
       Cp437("┌────┐\n"
             "│ Lon│\n"
             "│ Oth│\n"
             "└────┘")},
  };
  for (const Case& c : cases) {
    // Both items are tried as the highlighted one, so the cut is checked for highlighted and plain
    // text on each row.
    for (const std::uint16_t highlighted : {std::uint16_t{1}, std::uint16_t{2}}) {
      SCOPED_TRACE(std::string(c.name) + (highlighted == 1 ? ", first" : ", second"));
      auto app = StartMenu(false, menu);
      app->Highlight(c.barPos, highlighted);
      app->OpenDrop();
      EXPECT_EQ(BoxText(video, c.x1, 2, c.x2, 5), c.box);
      app->Highlight(app->BarPos(), 3 - highlighted);
      app->DrawDrop();
      EXPECT_EQ(BoxText(video, c.x1, 2, c.x2, 5), c.box);
      app->CloseDrop();
    }
  }
}

TEST_F(MenuTreeTest, TitleOutsideTheBarIsNotDrawn) {
  // The console ignores such a place; the text must not land after the
  // title drawn before it.
  struct Case {
    const char* name;
    std::uint16_t col;
    std::uint16_t row;
  };
  for (const Case& c : {Case{"column 81", 81, 1}, Case{"row 0", 70, 0}}) {
    SCOPED_TRACE(c.name);
    std::vector<MenuRecord> menu = TestMenu();
    menu[9].col = c.col;  // " Misc "
    menu[9].row = c.row;
    auto app = StartMenu(false, menu);
    app->Highlight(kNoMenu, app->DropPos());
    app->DrawBar();
    // Wide ends at column 67 and the other 13 columns stay blank, so nothing of Misc was written
    // after it.
    EXPECT_EQ(RowText(video, 1),
              "   File     Edit " + std::string(44, ' ') + " Wide " + std::string(13, ' '));
  }
}

TEST_F(MenuTreeTest, ControlBytesInTextsStayGlyphsOnTheirRow) {
  // The tool refuses such a menu; a damaged file must neither move the text
  // to another row nor scroll the screen, on the bar or in a pull-down.
  struct Case {
    const char* name;
    char control;
  };
  const Case cases[] = {
      {"line feed", '\n'}, {"carriage return", '\r'}, {"backspace", '\b'}, {"bell", '\a'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MenuRecord> menu = TestMenu();
    menu[0].text = std::string(" Fi") + c.control + "e ";
    menu[1].text = std::string("Op") + c.control + "n";
    auto app = StartMenu(false, menu);
    FillPattern();
    const VideoMemory before = video;
    app->Highlight(1, 1);
    app->DrawBar();
    app->OpenDrop();
    EXPECT_EQ(RowText(video, 1, 3, 8), std::string(" Fi") + c.control + "e ");
    EXPECT_EQ(RowText(video, 3, 3, 7), std::string(" Op") + c.control + "n");
    app->CloseDrop();
    // Row 1 is left out because the bar stays there. From row 2 down each cell must be back, which
    // fails if a control byte scrolled the screen or put text outside the box.
    for (int row = 2; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        ASSERT_EQ(video.CellAt(column, row), before.CellAt(column, row))
            << "cell " << column << "," << row;
      }
    }
  }
}

TEST_F(MenuTreeTest, SelectedItemText) {
  auto app = StartMenu();
  app->FindEntry(2, 1)->shown = 0;  // "Cut" hidden
  struct Case {
    std::uint16_t menu;
    std::uint16_t item;
    std::string text;
  };
  // Empty text comes back for the title alone (1/0), the hidden item (2/1), an item past the last
  // (1/4) and a title that does not exist (9/1). Hiding Cut does not renumber: 2/2 is still Edit
  // all.
  const Case cases[] = {
      {1, 2, "Save"}, {2, 2, "Edit all"}, {1, 0, ""}, {2, 1, ""}, {1, 4, ""}, {9, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.menu) + "/" + std::to_string(c.item));
    app->Select(c.menu, app->CurrentItem());
    app->Select(app->CurrentMenu(), c.item);
    EXPECT_EQ(app->SelectedItemText(), c.text);
  }
}

}  // namespace
}  // namespace type7402
