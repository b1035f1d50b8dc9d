#include "ui/forms/edit_form.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_code.h"
#include "support/screen_text.h"
#include "ui/forms/editor_controller.h"
#include "ui/input/input_device.h"
#include "ui/screen_fixture.h"

namespace type7402 {
namespace {

constexpr KeyCode kAltN = AltLetterKey('N');  // shortcut of the "Name" field
constexpr KeyCode kAltW = AltLetterKey('W');  // shortcut of the unzoned "Wide field"
constexpr KeyCode kF3 = FunctionKey(3);       // menu 2 item 2
constexpr KeyCode kF5 = FunctionKey(5);       // menu 3 item 1: this form
constexpr KeyCode kF6 = FunctionKey(6);       // menu 3 item 2: another form
constexpr KeyCode kAltT = AltLetterKey('T');  // title 2

constexpr std::uint8_t kNormalAttr = 0x6F;     // white on brown
constexpr std::uint8_t kHighlightAttr = 0x1F;  // white on blue

std::unique_ptr<MenuItem> Entry(std::uint8_t kind, std::uint16_t ident, std::string text,
                                std::uint16_t col, KeyCode key) {
  auto entry = std::make_unique<MenuItem>();
  entry->kind = kind;
  entry->ident = ident;
  entry->text = std::move(text);
  entry->col = col;
  entry->row = 1;
  entry->shown = 1;
  entry->keyChar = key.character;
  entry->keyScan = key.scan;
  return entry;
}

// What the screen and the form state were while the form waited.
struct Pause {
  VideoMemory screen;
  std::uint16_t currentField = 0;
  int cursorColumn = 0;
  int cursorRow = 0;
};

// Label and value of one field drawn inside a window whose first inside
// cell is (11, 6): the label at (col, row), the value two columns after it,
// one character per stored byte except for the packed hex classes.
TEST_F(ScreenTest, FieldsDrawTheirLabelAndValue) {
  struct Case {
    const char* name;
    const CharClass* charClass;
    std::uint8_t length;
    std::vector<std::uint8_t> bytes;  // empty: unbound
    std::string shown;                // from the value column on
  };
  CharClass unknown = kClassHex;
  unknown.bits[0] = 0x01;
  const std::vector<Case> cases = {
      {"hex byte, whatever the length", &kClassHexByte, 9, {0x3C}, "3C...."},
      {"hex word, first byte first", &kClassHexWord, 4, {0x12, 0xAB}, "12AB.."},
      {"text codes", &kClassText, 4, {0x11, 0x10, 0x26, 0x00}, "A \x9A\xA8.."},
      {"yes/no", &kClassYesNo, 2, {12, 0}, "YN...."},
      {"digits above 15", &kClassDecimal, 2, {9, 16}, "9\xA8...."},
      {"a class none of the fourteen", &unknown, 2, {1, 2}, "\xA8\xA8...."},
      {"unbound", &kClassText, 3, {}, "......"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i) video.At(i) = Cell{'.', 0x07};
    video.Window(11, 6, 70, 20);
    video.SetTextAttr(0x6F);
    std::vector<std::uint8_t> memory = c.bytes;
    FieldDef field;
    field.col = 3;
    field.row = 4;
    field.label = "Label";
    field.length = c.length;
    field.charClass = *c.charClass;
    field.data = memory;
    EXPECT_EQ(ValueColumn(field), 10);
    DrawLabel(video, field);
    DrawValue(video, field);
    // Label at window column 3 = screen column 13, row 4 = screen row 9;
    // the value at window column 10 = screen column 20.
    EXPECT_EQ(RowText(video, 9, 12, 19), ".Label..");
    EXPECT_EQ(RowText(video, 9, 20, 25), c.shown);
    EXPECT_TRUE(AllAttributes(video, 13, 9, 17, 9, 0x6F));
  }
}

// Form 1 of a small menu, 40 columns wide (the wide field: 17 + 10 + 13) and
// 10 rows high, so its frame spans columns 18..62 and rows 7..18:
//   field 1 "Use"        row 1  col 2   kClassYesNo, 1     Customer Data 0    value at (25, 8)
//   field 2 "Name"       row 3  col 2   kClassText, 8      Customer Data 20   value at (26..33,
//   10), Alt-N field 3 "Wide field" row 5  col 17  kClassText, 13     Customer Data 40   value at
//   (47..59, 12), no zone field 4 "Hex"        row 10 col 20  kClassHexByte, 2   Customer Data 30
//   value at (43..44, 17)
class EditFormTest : public ScreenTest {
 protected:
  EditFormTest() {
    screen.instantWindows = true;
    clock.limitUs = 60ull * 1000000ull;  // a form that never ends fails quickly

    auto title1 = Entry(kMenuTitle, 1, "About", 2, AltLetterKey('A'));
    auto title2 = Entry(kMenuTitle, 2, "Telephone", 10, kAltT);
    auto program = Entry(kMenuItem, 2, "Program", 2, kF3);
    auto title3 = Entry(kMenuTitle, 3, "Edit", 22, AltLetterKey('E'));
    auto form1 = Entry(kMenuItem, 1, "  Customer Data  ", 2, kF5);
    auto form2 = Entry(kMenuItem, 2, "Second", 2, kF6);
    form1->next = std::move(form2);
    title3->next = std::move(form1);
    program->next = std::move(title3);
    title2->next = std::move(program);
    title1->next = std::move(title2);
    menu.SetMenu(std::move(title1));
    menu.Select(3, menu.CurrentItem());
    menu.Select(menu.CurrentMenu(), 1);

    texts.fill(16);
    // "AB" and six blanks in the Name field, 3C in the hex field.
    customer[20] = 0x11;
    customer[21] = 0x12;
    for (int i = 22; i < 28; ++i) customer[i] = 16;
    customer[30] = 0x3C;
    for (int i = 40; i < 53; ++i) customer[i] = 16;

    AddField(1, 1, 2, "Use", kClassYesNo, 1, 0, {255, 1});
    AddField(2, 3, 2, "Name", kClassText, 8, 20, kAltN);
    AddField(3, 5, 17, "Wide field", kClassText, 13, 40, kAltW, 1);
    AddField(4, 10, 20, "Hex", kClassHexByte, 2, 30, {255, 4});
  }

  // Fields are given in file order; the list holds them last first.
  void AddField(std::uint8_t fieldNo, std::uint16_t row, std::uint16_t col, std::string label,
                const CharClass& charClass, std::uint8_t length, std::uint16_t offset, KeyCode key,
                std::uint8_t noZone = 0, std::uint8_t formNo = 1,
                std::uint8_t areaKind = kFieldAreaCustomerData) {
    FieldDef field;
    field.keyChar = key.character;
    field.keyScan = key.scan;
    field.col = col;
    field.row = row;
    field.label = std::move(label);
    field.areaKind = areaKind;
    field.areaOffset = offset;
    field.length = length;
    field.charClass = charClass;
    field.noZone = noZone;
    field.fieldNo = fieldNo;
    field.formNo = formNo;
    app.fieldHead.push_front(field);
  }
  void Bind() { app.BindFields({customer, country, texts}); }

  // Runs the form. actions[0] runs before it starts; each later one runs at
  // the next moment the form waits for input, after the screen and state of
  // that moment are recorded. The last action must end the form.
  std::vector<Pause> RunForm(std::vector<std::function<void()>> actions) {
    Bind();
    // Shared with the scheduled steps, which may outlive this run.
    struct Run {
      std::vector<std::function<void()>> actions;
      std::vector<Pause> pauses;
      std::size_t next = 1;
      bool over = false;
    };
    auto run = std::make_shared<Run>();
    run->actions = std::move(actions);
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, run, weakStep = std::weak_ptr<std::function<void()>>(step)] {
      if (run->over) return;
      run->pauses.push_back(
          Pause{video, app.currentField, video.CursorColumn(), video.CursorRow()});
      if (run->next < run->actions.size()) {
        run->actions[run->next++]();
        if (auto again = weakStep.lock()) clock.ScheduleIn(1000, [again] { (*again)(); });
      }
    };
    if (!run->actions.empty()) run->actions[0]();
    clock.ScheduleIn(1000, [step] { (*step)(); });
    app.EditForm();
    run->over = true;
    return run->pauses;
  }

  std::function<void()> Keys(std::vector<KeyCode> keys) {
    return [this, keys] {
      for (const KeyCode key : keys) keyboard.Push(key);
    };
  }
  std::function<void()> Type(std::string text) {
    return [this, text] { keyboard.Type(text); };
  }
  std::function<void()> Click(int column, int row) {
    return [this, column, row] { mouse.Click(column, row); };
  }

  InputModule inputModule{services};
  MenuController menu{screen, inputModule.device};
  EditorController app{menu};
  std::array<std::uint8_t, 77> customer{};
  std::array<FieldCountryRecord, 8> country{};
  std::array<std::uint8_t, 720> texts{};
};

TEST_F(EditFormTest, OpensCentredAndDrawsItsFields) {
  struct Case {
    const char* name;
    bool mono;
    std::uint8_t normal;
    std::uint8_t highlight;
    std::uint8_t frame;
    std::uint8_t title;
  };
  const Case cases[] = {
      {"colour", false, kNormalAttr, kHighlightAttr, 0x6F, 0x6E},  // white, yellow on brown
      {"monochrome", true, 0x07, 112, 0x07, 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.monoMode = c.mono;
    FillPattern();
    const VideoMemory before = video;
    const std::vector<Pause> pauses = RunForm({[] {}, Keys({kKeyEsc})});
    ASSERT_EQ(pauses.size(), 1u);
    const VideoMemory& form = pauses[0].screen;
    EXPECT_EQ(RowText(form, 7, 18, 36), Cp437("╔ Customer Data ═══"));
    EXPECT_EQ(RowText(form, 7, 60, 62), Cp437("══╗"));
    EXPECT_EQ(RowText(form, 18, 18, 20), Cp437("╚══"));
    EXPECT_EQ(RowText(form, 18, 60, 62), Cp437("══╝"));
    EXPECT_EQ(RowText(form, 12, 18, 18), Cp437("║"));
    EXPECT_EQ(RowText(form, 12, 62, 62), Cp437("║"));
    EXPECT_TRUE(AllAttributes(form, 18, 7, 18, 7, c.frame));
    EXPECT_TRUE(AllAttributes(form, 19, 7, 33, 7, c.title));
    EXPECT_TRUE(AllAttributes(form, 34, 7, 62, 7, c.frame));
    EXPECT_TRUE(AllAttributes(form, 18, 8, 18, 17, c.frame));
    EXPECT_EQ(form.CellAt(17, 7), before.CellAt(17, 7));
    EXPECT_EQ(form.CellAt(63, 18), before.CellAt(63, 18));
    // Labels and values; field 1 is being edited.
    EXPECT_EQ(RowText(form, 8, 19, 26), " Use  N ");
    EXPECT_EQ(RowText(form, 10, 19, 34), " Name  AB       ");
    EXPECT_EQ(RowText(form, 12, 35, 60), "Wide field" + std::string(16, ' '));
    EXPECT_EQ(RowText(form, 17, 38, 45), "Hex  3C ");
    EXPECT_EQ(form.CellAt(25, 8).attribute, c.highlight);
    EXPECT_TRUE(AllAttributes(form, 26, 10, 33, 10, c.normal));
    EXPECT_TRUE(AllAttributes(form, 19, 17, 61, 17, c.normal));
    EXPECT_EQ((ScreenPosition{pauses[0].cursorColumn, pauses[0].cursorRow}),
              (ScreenPosition{25, 8}));
    // Esc closes the form and gives back the screen.
    EXPECT_EQ(app.currentField, 0);
    EXPECT_EQ(SavedAreaCount(screen), 0u);
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
      ASSERT_EQ(video.At(i), before.At(i)) << "cell " << i;
    }
  }
}

TEST_F(EditFormTest, KeysMoveBetweenFieldsAndPositions) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    std::uint16_t field;
    ScreenPosition cursor;
  };
  const std::vector<Case> cases = {
      {"Tab", {kKeyTab}, 2, {26, 10}},
      {"Enter", {kKeyEnter}, 2, {26, 10}},
      {"Down", {kKeyDown}, 2, {26, 10}},
      {"Page Down", {kKeyPageDown}, 2, {26, 10}},
      {"Tab on the last field wraps", {kKeyTab, kKeyTab, kKeyTab, kKeyTab}, 1, {25, 8}},
      {"Shift-Tab on field 1 wraps", {kKeyShiftTab}, 4, {43, 17}},
      {"Up on field 1 wraps", {kKeyUp}, 4, {43, 17}},
      {"Page Up on field 1 wraps", {kKeyPageUp}, 4, {43, 17}},
      {"Left at position 0 of field 1", {kKeyLeft}, 4, {43, 17}},
      {"Backspace at position 0 of field 1", {kKeyBackspace}, 4, {43, 17}},
      {"Right inside a field", {kKeyTab, kKeyRight, kKeyRight}, 2, {28, 10}},
      {"Right at the end goes on", {kKeyTab, kKeyEnd, kKeyRight}, 3, {47, 12}},
      {"End", {kKeyTab, kKeyEnd}, 2, {33, 10}},
      {"Home", {kKeyTab, kKeyEnd, kKeyHome}, 2, {26, 10}},
      {"Left inside a field", {kKeyTab, kKeyEnd, kKeyLeft}, 2, {32, 10}},
      {"every entry starts at position 0", {kKeyTab, kKeyEnd, kKeyTab, kKeyShiftTab}, 2, {26, 10}},
      {"other extended keys are ignored",
       {kKeyTab, kKeyRight, FunctionKey(1), kKeyDelete},
       2,
       {27, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Pause> pauses = RunForm({Keys(c.keys), Keys({kKeyEsc})});
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].currentField, c.field);
    EXPECT_EQ((ScreenPosition{pauses[0].cursorColumn, pauses[0].cursorRow}), c.cursor);
  }
}

TEST_F(EditFormTest, TypingStoresAtOnceAndEscKeepsIt) {
  const std::uint32_t bells = video.BellCount();
  // "y" into the yes/no field stores 12 and moves on; in the Name field "x"
  // is typed, Backspace steps back over it without erasing, "ö" is refused,
  // "Ö" goes where the cursor is.
  const std::vector<Pause> pauses =
      RunForm({Type("y"), Type("kx"), Keys({kKeyBackspace}), Type("\x94\x99"), Keys({kKeyEsc})});
  ASSERT_EQ(pauses.size(), 4u);
  EXPECT_EQ(pauses[0].currentField, 2);
  EXPECT_EQ(RowText(pauses[0].screen, 8, 25, 25), "Y");
  EXPECT_EQ(RowText(pauses[1].screen, 10, 26, 33), "KX      ");
  EXPECT_EQ(pauses[1].screen.CellAt(27, 10).attribute, kHighlightAttr);
  EXPECT_EQ(RowText(pauses[2].screen, 10, 26, 33), "KX      ");
  EXPECT_EQ(pauses[2].cursorColumn, 27);
  EXPECT_EQ(RowText(pauses[3].screen, 10, 26, 33), "K\x99      ");
  EXPECT_EQ(video.BellCount(), bells + 1);  // for the "ö" alone
  // Esc: the form is gone, every change stays in memory.
  EXPECT_EQ(app.currentField, 0);
  EXPECT_EQ(customer[0], 12);
  EXPECT_EQ(customer[20], 0x1B);  // K
  EXPECT_EQ(customer[21], 0x2E);  // Ö
  EXPECT_EQ(customer[22], 16);
}

TEST_F(EditFormTest, FieldCodingsOnTheForm) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    std::uint8_t offset;
    std::uint8_t stored;
    ScreenPosition shownAt;
    std::string shown;
    std::uint16_t field;  // where the form is afterwards
    std::uint32_t bells;
  };
  const std::vector<Case> cases = {
      {"x is not yes or no", {{'x', 0}}, 0, 0, {25, 8}, "N", 1, 1},
      {"lower-case y", {{'y', 0}}, 0, 12, {25, 8}, "Y", 2, 0},
      {"hex low nibble", {kKeyShiftTab, kKeyRight, {'a', 0}}, 30, 0x3A, {43, 17}, "3A", 1, 0},
      {"hex high nibble", {kKeyShiftTab, {'0', 0}}, 30, 0x0C, {43, 17}, "0C", 4, 0},
      {"not a hex digit", {kKeyShiftTab, {'g', 0}}, 30, 0x3C, {43, 17}, "3C", 4, 1},
      {"control character", {{3, 0}}, 0, 0, {25, 8}, "N", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    customer[0] = 0;
    customer[30] = 0x3C;
    const std::uint32_t bells = video.BellCount();
    const std::vector<Pause> pauses = RunForm({Keys(c.keys), Keys({kKeyEsc})});
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(customer[c.offset], c.stored);
    EXPECT_EQ(RowText(pauses[0].screen, c.shownAt.row, c.shownAt.column,
                      c.shownAt.column + static_cast<int>(c.shown.size()) - 1),
              c.shown);
    EXPECT_EQ(pauses[0].currentField, c.field);
    EXPECT_EQ(video.BellCount() - bells, c.bells);
  }
}

TEST_F(EditFormTest, ClicksAndFieldShortcutsChooseFields) {
  struct Case {
    const char* name;
    std::function<void()> action;
    std::uint16_t field;
  };
  const Case cases[] = {
      {"click on the hex value", Click(44, 17), 4},
      {"click on the first cell of the name", Click(26, 10), 2},
      {"click beside the value", Click(45, 17), 1},
      {"click on the field being edited", Click(25, 8), 1},
      {"click on a label", Click(38, 17), 1},
      {"click on an unzoned field", Click(50, 12), 1},
      {"field shortcut", Keys({kAltN}), 2},
      {"shortcut of an unzoned field", Keys({kAltW}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Pause> pauses = RunForm({[] {}, c.action, Keys({kKeyEsc})});
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[1].currentField, c.field);
    EXPECT_EQ(customer[0], 0);  // a zone's key types nothing
    // The field left is drawn in the normal colour again.
    if (c.field != 1) {
      EXPECT_EQ(pauses[1].screen.CellAt(25, 8).attribute, kNormalAttr);
    }
  }
}

// Holding the button on a value repeats its zone's key at every read; the
// form waits between those reads rather than spinning until the release,
// also where the key leaves the field at every read and the next field's
// first read brings it again: a field whose key is the form's own shortcut,
// or one whose key moves on to the next field.
TEST_F(EditFormTest, HeldButtonWaitsBetweenRepeats) {
  struct Case {
    const char* name;
    ScreenPosition cell;
    std::uint16_t field;
  };
  AddField(5, 1, 30, "Own", kClassYesNo, 1, 1, kF5);
  AddField(6, 3, 30, "Dn", kClassYesNo, 1, 2, kKeyDown);
  const Case cases[] = {
      {"on the field being edited", {25, 8}, 1},
      {"on another field's value", {44, 17}, 4},
      {"on a field whose key is the form's shortcut", {53, 8}, 5},
      {"on a field whose key is Down", {52, 10}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t readsStillHeld = 0;
    const std::vector<Pause> pauses =
        RunForm({[this, &c] { mouse.Click(c.cell.column, c.cell.row, 50); },
                 [this, &readsStillHeld] {
                   readsStillHeld = mouse.Pending();
                   keyboard.Push(kKeyEsc);
                 }});
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].currentField, c.field);
    EXPECT_GT(readsStillHeld, 1u);  // it waited while the button was still down
    EXPECT_EQ(app.currentField, 0);
    // Release the button for the next case.
    for (std::uint16_t x = 0, y = 0, buttons = 0; mouse.Pending() > 0;) mouse.Read(x, y, buttons);
  }
}

TEST_F(EditFormTest, MenuShortcutsEndTheForm) {
  struct Case {
    const char* name;
    KeyCode key;
    std::uint16_t menu;
    std::uint16_t item;
  };
  const Case cases[] = {
      {"an item of another menu", kF3, 2, 2},
      {"another form", kF6, 3, 2},
      {"a title", kAltT, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPattern();
    const VideoMemory before = video;
    menu.Select(3, menu.CurrentItem());
    menu.Select(menu.CurrentMenu(), 1);
    const std::vector<Pause> pauses = RunForm({Keys({kKeyTab, c.key})});
    EXPECT_EQ(pauses.size(), 0u);  // it never waited
    EXPECT_EQ(menu.CurrentMenu(), c.menu);
    EXPECT_EQ(menu.CurrentItem(), c.item);
    EXPECT_EQ(SavedAreaCount(screen), 0u);
    EXPECT_EQ(ScreenText(video), ScreenText(before));
  }
}

TEST_F(EditFormTest, OwnShortcutReentersTheFieldAtPositionZero) {
  const std::vector<Pause> pauses =
      RunForm({Keys({kKeyTab, kKeyEnd}), Keys({kF5}), Keys({kKeyEsc})});
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_EQ(pauses[0].cursorColumn, 33);
  EXPECT_EQ(pauses[1].currentField, 2);
  EXPECT_EQ((ScreenPosition{pauses[1].cursorColumn, pauses[1].cursorRow}),
            (ScreenPosition{26, 10}));
  EXPECT_EQ(menu.CurrentMenu(), 3);
  EXPECT_EQ(menu.CurrentItem(), 1);
}

TEST_F(EditFormTest, FormWithoutAFieldToEditEndsWithoutWaiting) {
  struct Case {
    const char* name;
    std::uint16_t item;
    std::vector<KeyCode> keys;
    bool opened;
  };
  // Form 2 holds only a field that is not shown; form 3 numbers its fields
  // 1 and 3, so stepping on from field 1 finds nothing.
  AddField(1, 0, 2, "Hidden", kClassHexByte, 2, 5, {255, 1}, 0, 2);
  AddField(1, 1, 2, "One", kClassHexByte, 2, 5, {255, 1}, 0, 3);
  AddField(3, 2, 2, "Three", kClassHexByte, 2, 6, {255, 3}, 0, 3);
  const Case cases[] = {
      {"only hidden fields", 2, {}, false},
      {"no field at all", 7, {}, false},
      {"a gap in the numbers", 3, {kKeyTab}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPattern();
    const VideoMemory before = video;
    const std::uint64_t waits = clock.IdleWaitCount();
    menu.Select(menu.CurrentMenu(), c.item);
    const std::vector<Pause> pauses = RunForm({Keys(c.keys)});
    EXPECT_EQ(pauses.size(), 0u);
    EXPECT_EQ(clock.IdleWaitCount(), waits);
    EXPECT_EQ(app.currentField, 0);
    EXPECT_EQ(menu.CurrentItem(), c.item);
    EXPECT_EQ(SavedAreaCount(screen), 0u);
    EXPECT_EQ(ScreenText(video), ScreenText(before));
  }
}

// A damaged file: a field far past the window's right edge and bottom, and
// one that names no area. The form keeps to the screen and to its window,
// and nothing is stored outside the areas.
TEST_F(EditFormTest, DamagedFieldsStayInsideTheWindow) {
  app.fieldHead.clear();
  AddField(1, 1, 2, "Ok", kClassHexByte, 2, 0, {255, 1});
  AddField(2, 30, 60, "Past the edge", kClassText, 200, 0, {255, 2}, 0, 1, kFieldAreaCustomerData);
  AddField(3, 2, 2, "Nowhere", kClassText, 5, 0, {255, 3}, 0, 1, 0);
  FillPattern();
  const VideoMemory before = video;
  const auto customerBefore = customer;
  const std::vector<Pause> pauses =
      RunForm({Keys({kKeyTab}), Type("ABC"), Keys({kKeyTab}), Type("ABCDE"), Keys({kKeyEsc})});
  ASSERT_EQ(pauses.size(), 4u);
  const VideoMemory& form = pauses[0].screen;
  // Clamped to 74 x 23: frame at columns 1..79, rows 1..25.
  EXPECT_EQ(RowText(form, 1, 1, 2), Cp437("╔ "));
  EXPECT_EQ(RowText(form, 25, 78, 79), Cp437("═╝"));
  EXPECT_EQ(form.CellAt(80, 1), before.CellAt(80, 1));
  EXPECT_EQ(form.CellAt(80, 25), before.CellAt(80, 25));
  // Field 2 is bound to nothing (200 bytes do not fit in Customer Data) and
  // lies below the window: typing into it changes nothing on screen.
  EXPECT_EQ(pauses[0].currentField, 2);
  EXPECT_EQ(ScreenText(pauses[1].screen), ScreenText(pauses[0].screen));
  // Field 3 has no area: its characters are echoed, nothing is stored.
  EXPECT_EQ(pauses[3].currentField, 1);  // five characters filled it, on to field 1
  EXPECT_EQ(RowText(pauses[3].screen, 3, 12, 16), "ABCDE");
  EXPECT_EQ(customer, customerBefore);
  EXPECT_EQ(SavedAreaCount(screen), 0u);
}

}  // namespace
}  // namespace type7402
