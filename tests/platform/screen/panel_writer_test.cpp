#include "platform/screen/panel_writer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace type7402 {
namespace {

std::string Csi(std::initializer_list<int> numbers, char final) {
  std::string text = "\033[";
  bool first = true;
  for (const int number : numbers) {
    if (!first) text += ';';
    first = false;
    text += std::to_string(number);
  }
  return text + final;
}

// What an xterm offers the writer. Attribute changes show as "<from-to>",
// or with `realStyles` as the SGR a terminal takes: the attribute's low
// nibble as the foreground's palette index, the next three bits as the
// background's, blinking for the top bit.
struct XtermOptions {
  bool saves = true;
  bool shifts = true;  // deletes and inserts cells
  bool erases = true;
  bool realStyles = false;
  // Where the screen has the cursor, (column, row); (5, 3) without it.
  const std::pair<int, int>* screenCursor = nullptr;
};

PanelWriter::Terminal Xterm(XtermOptions options = {}) {
  PanelWriter::Terminal terminal;
  if (options.saves) {
    terminal.saveCursor = "\0337";
    terminal.restoreCursor = "\0338";
  }
  terminal.carriageReturn = "\r";
  terminal.moveTo = [text = std::string()](int column, int row) mutable -> const std::string& {
    return text = column == 1 ? Csi({row}, 'H') : Csi({row, column}, 'H');
  };
  terminal.step = [options, text = std::string()](PanelWriter::Step step,
                                                  int count) mutable -> const std::string& {
    constexpr std::string_view kFinals = "CDBAGP@X";
    const bool shift =
        step == PanelWriter::Step::kDeleteCells || step == PanelWriter::Step::kInsertCells;
    if ((shift && !options.shifts) || (step == PanelWriter::Step::kEraseCells && !options.erases)) {
      text.clear();
      return text;
    }
    const char final = kFinals[static_cast<std::size_t>(step)];
    return text = count == 1 ? Csi({}, final) : Csi({count}, final);
  };
  terminal.changeStyle = [options, text = std::string()](
                             std::uint8_t from, std::uint8_t to) mutable -> const std::string& {
    if (!options.realStyles) {
      return text = "<" + std::to_string(from) + "-" + std::to_string(to) + ">";
    }
    return text = "\033[0;" + std::string((to & 0x80) != 0 ? "5;" : "") + "38;5;" +
                  std::to_string(to & 0x0F) + ";48;5;" + std::to_string((to >> 4) & 0x07) + "m";
  };
  terminal.cursorBack = [cursor = options.screenCursor] {
    return cursor == nullptr ? std::string("\033[3;5H") : Csi({cursor->second, cursor->first}, 'H');
  };
  return terminal;
}

void PutText(PanelWriter& writer, int column, int row, std::string_view text,
             std::uint8_t attribute = kPanelAttribute) {
  for (const char c : text)
    writer.Put(column++, row, PanelCell{static_cast<char32_t>(c), attribute});
}

TEST(PanelWriterTest, UpdatesAreTheChangedCellsAfterAsFewBytesAsMay) {
  struct Case {
    const char* name;
    void (*put)(PanelWriter&);
    std::string bytes;
  };
  // Rows 28 and 29 as the telephone's display may show them before.
  const auto display = [](PanelWriter& w) {
    PutText(w, 1, 28, " ABCDEFGHIJKLMNOPQRS" + std::string(60, ' '));
    PutText(w, 1, 29, std::string(13, ' ') + "ABCDEFGHI KLMNOPQRST" + std::string(47, ' '));
  };
  const Case cases[] = {
      {"nothing put, nothing sent", [](PanelWriter&) {}, ""},
      {"one cell", [](PanelWriter& w) { PutText(w, 31, 29, "N"); }, "\033[29;31HN\0338"},
      {"a line written", [](PanelWriter& w) { PutText(w, 40, 28, "01715550123"); },
       "\033[28;40H01715550123\0338"},
      // Two cells apart: the cells between written again are shorter than a move.
      {"a short gap written again",
       [](PanelWriter& w) {
         PutText(w, 40, 29, "AB");
         PutText(w, 43, 29, "CD");
       },
       "\033[29;40HAB CD\0338"},
      {"a long gap moved over",
       [](PanelWriter& w) {
         PutText(w, 40, 29, "A");
         PutText(w, 70, 29, "B");
       },
       "\033[29;40HA\033[29CB\0338"},
      // The next row down and back along it: shorter than the absolute move.
      {"rows in order, whatever the order put",
       [](PanelWriter& w) {
         PutText(w, 36, 29, "R");
         PutText(w, 36, 28, "I1");
       },
       "\033[28;36HI1\033[B\033[2DR\0338"},
      // A lamp in its own colour: changed to and back within the update,
      // the restore leaves the panel's own attribute.
      {"a lamp in its colour",
       [](PanelWriter& w) {
         PutText(w, 36, 29, "R", 0x84);
         w.Put(38, 29, PanelCell{U'·', kPanelAttribute});
       },
       "\033[29;36H<7-132>R<132-7> \xC2\xB7\0338"},
      // A line that scrolled left by one: the first cell deleted, one
      // inserted at the end for the new character, the rest of the row
      // moved back where it was.
      {"a line scrolled left", [](PanelWriter& w) { PutText(w, 13, 29, "ABCDEFGHI KLMNOPQRSTU"); },
       "\033[29;13H\033[P\033[20C\033[@U\0338"},
      {"a line scrolled right", [](PanelWriter& w) { PutText(w, 2, 28, " ABCDEFGHIJKLMNOPQRS"); },
       "\033[28;21H\033[P\r\033[C\033[@ \0338"},
      // Cells that show blanks already are erased with those around them.
      {"a line blanked",
       [](PanelWriter& w) {
         PutText(w, 14, 29, std::string(9, ' '));
         PutText(w, 24, 29, std::string(10, ' '));
       },
       "\033[29;14H\033[20X\0338"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelWriter writer(Xterm());
    writer.Clear(80);
    display(writer);
    writer.Take();
    c.put(writer);
    // The cursor was saved by the first update and stays saved.
    EXPECT_EQ(writer.Take(), c.bytes);
    EXPECT_FALSE(writer.Pending());
  }
}

TEST(PanelWriterTest, TheCursorIsSavedAgainOnceSomethingElseMovedIt) {
  PanelWriter writer(Xterm());
  writer.Clear(80);
  PutText(writer, 2, 29, "A");
  EXPECT_EQ(writer.Take(), "\0337\033[29;2HA\0338");
  PutText(writer, 2, 29, "B");
  EXPECT_EQ(writer.Take(), "\033[29;2HB\0338");
  writer.CursorMoved();
  PutText(writer, 2, 29, "C");
  EXPECT_EQ(writer.Take(), "\0337\033[29;2HC\0338");
  writer.Clear(80);
  PutText(writer, 2, 29, "D");
  EXPECT_EQ(writer.Take(), "\0337\033[29;2HD\0338");
}

TEST(PanelWriterTest, WithoutSaveAndRestoreTheCursorAndAttributeAreSetBack) {
  PanelWriter writer(Xterm({.saves = false}));
  writer.Clear(132);
  PutText(writer, 130, 26, "OK", 0x70);
  EXPECT_EQ(writer.Take(), "\033[26;130H<7-112>OK<112-7>\033[3;5H");
}

TEST(PanelWriterTest, CellsOfUnknownLookAreNeitherWrittenAgainNorShifted) {
  // After a clear nothing of the panel rows is known: a gap is moved over,
  // and cells that may have moved are written.
  PanelWriter writer(Xterm());
  writer.Clear(80);
  PutText(writer, 2, 29, "A");
  PutText(writer, 4, 29, "B");
  EXPECT_EQ(writer.Take(), "\0337\033[29;2HA\033[CB\0338");
  writer.Clear(80);
  PutText(writer, 2, 29, "BCDEFGHIJKLMNOPQRSTU");
  EXPECT_EQ(writer.Take(), "\0337\033[29;2HBCDEFGHIJKLMNOPQRSTU\0338");
}

// The panel's attribute in the real styles, in which the terminal rests.
constexpr std::string_view kRest = "\033[0;38;5;7;48;5;0m";

// A terminal emulator's screen, fed the writer's bytes.
class EmulatedTerminal {
 public:
  EmulatedTerminal(int givenColumns, int rows) : columns(givenColumns) {
    terminal = vterm_new(rows, columns);
    vterm_set_utf8(terminal, 1);
    screen = vterm_obtain_screen(terminal);
    vterm_screen_reset(screen, 1);
  }
  ~EmulatedTerminal() { vterm_free(terminal); }
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(terminal, bytes.data(), bytes.size()); }
  // Glyph, colours and blinking as the xterm's real styles above set them.
  PanelCell At(int column, int row) const {
    VTermScreenCell cell = {};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
    const int foreground = VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : 0xFF;
    const int background = VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : 0xFF;
    return PanelCell{cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]),
                     static_cast<std::uint8_t>((cell.attrs.blink != 0 ? 0x80 : 0) |
                                               (background & 0x07) << 4 | (foreground & 0x0F))};
  }
  std::pair<int, int> Cursor() const {
    VTermPos position = {};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal), &position);
    return {position.col + 1, position.row + 1};
  }
  int columns;

 private:
  VTerm* terminal = nullptr;
  VTermScreen* screen = nullptr;
};

// Changes the picture at random as the telephone's display (lines that
// scroll, blink and go blank), its lamps and the status line change it.
class PanelChanges {
 public:
  PanelChanges(PanelPicture& givenPicture, int givenColumns)
      : picture(givenPicture), columns(givenColumns) {}

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

  // One change; false when the change is that the terminal lost its rows.
  bool Next() {
    const int what = Pick(0, 99);
    if (what < 30) {
      Scroll(29, 32, true);
    } else if (what < 50) {
      // Line 1 scrolls one way for a while, then the other.
      if (Pick(0, 19) == 0) lineOneLeft = !lineOneLeft;
      Scroll(28, 23, lineOneLeft);
    } else if (what < 55) {
      for (int column = 2; column <= 33; ++column) picture.Set(column, 29, PanelCell{});
    } else if (what < 75) {
      // A lamp, lit in a colour of its own (blinking at times) or dark.
      const auto attribute =
          static_cast<std::uint8_t>(Pick(0, 1) == 0 ? kPanelAttribute : Pick(1, 0xFF));
      picture.Set(Pick(36, 60), Pick(28, 29), PanelCell{Glyph(), attribute});
    } else if (what < 82) {
      Status();
    } else if (what < 87) {
      // The line's attribute: it blinks, or stops.
      const auto attribute = static_cast<std::uint8_t>(Pick(0, 1) == 0 ? 0x87 : 0x07);
      for (int column = 2; column <= 33; ++column) {
        picture.Set(column, 29, PanelCell{picture.At(column, 29).glyph, attribute});
      }
    } else if (what < 97) {
      picture.Set(Pick(1, columns), Pick(kPanelFirstRow, 30), PanelCell{Glyph()});
    } else {
      return false;
    }
    return true;
  }

 private:
  char32_t Glyph() {
    constexpr std::array<char32_t, 8> kGlyphs = {U'A', U'Z', U'0', U'9', U' ', U'Ä', U'·', U'─'};
    return kGlyphs[static_cast<std::size_t>(Pick(0, kGlyphs.size() - 1))];
  }
  // A line of the display at `row` from column 2, `length` long.
  void Scroll(int row, int length, bool left) {
    const int first = 2;
    const int last = first + length - 1;
    const int step = left ? 1 : -1;
    const int from = left ? first : last;
    const int to = left ? last : first;
    for (int column = from; column != to; column += step) {
      picture.Set(column, row, picture.At(column + step, row));
    }
    picture.Set(to, row, PanelCell{Glyph(), picture.At(to, row).attribute});
  }
  // Written anew across the width.
  void Status() {
    const std::uint8_t attribute = Pick(0, 3) == 0 ? 0x70 : 0x07;
    const int length = Pick(0, columns);
    for (int column = 1; column <= columns; ++column) {
      picture.Set(column, kPanelFirstRow, PanelCell{column <= length ? Glyph() : U' ', attribute});
    }
  }

  PanelPicture& picture;
  int columns;
  bool lineOneLeft = true;
  std::mt19937 random{7402};
};

testing::AssertionResult ShowsPicture(const EmulatedTerminal& terminal,
                                      const PanelPicture& picture) {
  for (int row = kPanelFirstRow; row < kPanelFirstRow + kPanelRows; ++row) {
    for (int column = 1; column <= picture.Columns(); ++column) {
      if (terminal.At(column, row) != picture.At(column, row)) {
        return testing::AssertionFailure() << "differs at " << column << "," << row;
      }
    }
  }
  return testing::AssertionSuccess();
}

// The telephone's display as it changes, the status line and the lamps,
// update by update through the writer to an emulated terminal: after every
// update the panel rows show exactly the picture, the cursor is back where
// the screen has it, and the attribute is the panel's. On terminals with
// and without each shortcut, and after the terminal lost its rows.
TEST(PanelWriterTest, EveryUpdateLeavesTheTerminalShowingThePicture) {
  struct Kind {
    const char* name;
    XtermOptions options;
    int columns;
  };
  const Kind kinds[] = {
      {"xterm", {.realStyles = true}, 80},
      {"xterm, wider", {.realStyles = true}, 100},
      {"no save", {.saves = false, .realStyles = true}, 80},
      {"no insert or delete", {.shifts = false, .realStyles = true}, 80},
      {"no erase", {.erases = false, .realStyles = true}, 80},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::pair<int, int> screenCursor{5, 3};
    const auto toScreenCursor = [&screenCursor] {
      return std::string(kRest) + Csi({screenCursor.second, screenCursor.first}, 'H');
    };
    EmulatedTerminal terminal(kind.columns, kPanelFirstRow + kPanelRows - 1);
    terminal.Feed(toScreenCursor());
    XtermOptions options = kind.options;
    options.screenCursor = &screenCursor;
    PanelWriter writer(Xterm(options));
    writer.Clear(kind.columns);
    PanelPicture picture;
    picture.Reset(kind.columns);
    PanelChanges changes(picture, kind.columns);
    for (int update = 0; update < 1000; ++update) {
      SCOPED_TRACE(update);
      // One to three changes a frame, as bytes that come close together.
      for (int change = changes.Pick(1, 3); change > 0; --change) {
        if (changes.Next()) continue;
        // The terminal lost its rows (a resize, a shell's output): it is
        // cleared and drawn whole.
        terminal.Feed("\033[26H\033[J" + toScreenCursor());
        writer.Clear(kind.columns);
        picture.Reset(kind.columns);
      }
      // Now and then the screen's own output moves the cursor, and leaves it
      // elsewhere.
      if (changes.Pick(0, 9) == 0) {
        screenCursor = {changes.Pick(1, kScreenColumns), changes.Pick(1, kScreenRows)};
        terminal.Feed("\033[10;20Hx\033[24;1Hy" + toScreenCursor());
        writer.CursorMoved();
      }
      picture.TakeMarkedRuns([&writer](int column, int row, std::span<const PanelCell> cells) {
        writer.Put(column, row, cells);
      });
      terminal.Feed(writer.Take());
      ASSERT_TRUE(ShowsPicture(terminal, picture));
      ASSERT_EQ(terminal.Cursor(), screenCursor);
      // A blank written now shows in the attribute the terminal rests in.
      terminal.Feed(" " + toScreenCursor());
      ASSERT_EQ(terminal.At(screenCursor.first, screenCursor.second), PanelCell{});
    }
  }
}

}  // namespace
}  // namespace type7402
