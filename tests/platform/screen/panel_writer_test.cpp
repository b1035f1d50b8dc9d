#include "platform/screen/panel_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace type7402 {
namespace {

// An xterm's sequences, attribute changes shown as "<from-to>".
PanelWriter::Terminal Xterm(bool saves = true) {
  PanelWriter::Terminal terminal;
  if (saves) {
    terminal.saveCursor = "\0337";
    terminal.restoreCursor = "\0338";
  }
  terminal.moveTo = [text = std::string()](int column, int row) mutable -> const std::string& {
    return text = "\033[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  };
  terminal.moveRight = [text = std::string()](int count) mutable -> const std::string& {
    return text = "\033[" + std::to_string(count) + "C";
  };
  terminal.changeStyle = [text = std::string()](std::uint8_t from,
                                                std::uint8_t to) mutable -> const std::string& {
    return text = "<" + std::to_string(from) + "-" + std::to_string(to) + ">";
  };
  terminal.cursorBack = [] { return std::string("\033[5;3H"); };
  return terminal;
}

void PutText(PanelWriter& writer, int column, int row, std::string_view text,
             std::uint8_t attribute = kPanelAttribute) {
  for (const char c : text)
    writer.Put(column++, row, PanelCell{static_cast<char32_t>(c), attribute});
}

TEST(PanelWriterTest, UpdatesAreTheChangedCellsAfterAsFewMovesAsMay) {
  struct Case {
    const char* name;
    void (*put)(PanelWriter&);
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing put, nothing sent", [](PanelWriter&) {}, ""},
      {"one cell", [](PanelWriter& w) { PutText(w, 31, 29, "N"); }, "\0337\033[29;31HN\0338"},
      // A scrolled line: one move, then the line's changed cells in a row.
      {"a scrolled line", [](PanelWriter& w) { PutText(w, 20, 28, "01715550123"); },
       "\0337\033[28;20H01715550123\0338"},
      // Two cells apart: the cells between written again are shorter than a move.
      {"a short gap written again",
       [](PanelWriter& w) {
         PutText(w, 2, 29, "AB");
         PutText(w, 5, 29, "CD");
       },
       "\0337\033[29;2HAB CD\0338"},
      {"a long gap moved over",
       [](PanelWriter& w) {
         PutText(w, 2, 29, "A");
         PutText(w, 30, 29, "B");
       },
       "\0337\033[29;2HA\033[27CB\0338"},
      {"rows in order, whatever the order put",
       [](PanelWriter& w) {
         PutText(w, 36, 29, "R");
         PutText(w, 36, 28, "I1");
       },
       "\0337\033[28;36HI1\033[29;36HR\0338"},
      // A lamp in its own colour: changed to and back within the update,
      // the restore leaves the panel's own attribute.
      {"a lamp in its colour",
       [](PanelWriter& w) {
         PutText(w, 36, 29, "R", 0x84);
         w.Put(38, 29, PanelCell{U'·', kPanelAttribute});
       },
       "\0337\033[29;36H<7-132>R<132-7> \xC2\xB7\0338"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelWriter writer(Xterm());
    writer.Clear(80);
    PutText(writer, 1, 28, std::string(80, ' '));
    PutText(writer, 1, 29, std::string(80, ' '));
    writer.Take();
    c.put(writer);
    EXPECT_EQ(writer.Take(), c.bytes);
    EXPECT_FALSE(writer.Pending());
  }
}

TEST(PanelWriterTest, WithoutSaveAndRestoreTheCursorAndAttributeAreSetBack) {
  PanelWriter writer(Xterm(false));
  writer.Clear(132);
  PutText(writer, 130, 26, "OK", 0x70);
  EXPECT_EQ(writer.Take(), "\033[26;130H<7-112>OK<112-7>\033[5;3H");
}

TEST(PanelWriterTest, CellsOfUnknownLookAreNotWrittenAgainForAGap) {
  // After a clear nothing of the panel rows is known: a gap is moved over.
  PanelWriter writer(Xterm());
  writer.Clear(80);
  PutText(writer, 2, 29, "A");
  PutText(writer, 4, 29, "B");
  EXPECT_EQ(writer.Take(), "\0337\033[29;2HA\033[1CB\0338");
}

}  // namespace
}  // namespace type7402
