#include "platform/curses_canvas.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/cp437.h"
#include "platform/terminal_session.h"

namespace type7402 {
namespace {

attr_t AttributesOf(const CellStyle& style) {
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.reverse) attributes |= A_REVERSE;
  return attributes;
}

chtype LineCharacter(LineGlyph glyph, char ascii) {
  switch (glyph) {
    case LineGlyph::kHorizontal:
      return ACS_HLINE;
    case LineGlyph::kVertical:
      return ACS_VLINE;
    case LineGlyph::kUpperLeft:
      return ACS_ULCORNER;
    case LineGlyph::kUpperRight:
      return ACS_URCORNER;
    case LineGlyph::kLowerLeft:
      return ACS_LLCORNER;
    case LineGlyph::kLowerRight:
      return ACS_LRCORNER;
    case LineGlyph::kTeeLeft:
      return ACS_LTEE;
    case LineGlyph::kTeeRight:
      return ACS_RTEE;
    case LineGlyph::kTeeTop:
      return ACS_TTEE;
    case LineGlyph::kTeeBottom:
      return ACS_BTEE;
    case LineGlyph::kCross:
      return ACS_PLUS;
    case LineGlyph::kShade:
      return ACS_CKBOARD;
    case LineGlyph::kBlock:
      return ACS_BLOCK;
    case LineGlyph::kNone:
      break;
  }
  return static_cast<unsigned char>(ascii);
}

// Where vid_puts sends the panel's attribute changes.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): vid_puts
// hands its output to a plain function with no context argument.
std::string* panelBytes = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

int AppendByte(int c) {
  panelBytes->push_back(static_cast<char>(c));
  return c;
}

// One write of the whole update, so it reaches the terminal in one piece.
void WriteToTerminal(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
}

int DropByte(int c) { return c; }

// Grey on black: the terminal's own colours, as curses leaves them.
constexpr std::uint8_t kPlainAttribute = 0x07;

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

// A terminfo string with one or two numbers filled in; empty without it.
std::string Parameterised(const std::string& pattern, int first, int second = 0) {
  if (pattern.empty()) return {};
  const char* filled = tiparm(pattern.c_str(), first, second);
  return filled == nullptr ? std::string() : std::string(filled);
}

}  // namespace

CursesCanvas::CursesCanvas(ColourMode givenColours, bool givenUtf8, TitleSequences givenTitle)
    : colours(givenColours),
      utf8(givenUtf8),
      title(std::move(givenTitle)),
      saveCursor(Capability("sc")),
      restoreCursor(Capability("rc")),
      cursorAddress(Capability("cup")),
      cursorRight(Capability("cuf")) {}

bool CursesCanvas::TakeFullRedraw() {
  bool lost = false;
  if (TerminalSession::TakeResize()) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resize_term(size.ws_row, size.ws_col);
    }
    lost = true;
  }
  if (TerminalSession::TakeRedraw()) lost = true;
  if (TerminalSession::TakeResume()) {
    cursorShown = -1;
    lost = true;
  }
  // After a resize or a resume curses' picture of the terminal is wrong:
  // the next refresh repaints everything.
  if (lost) {
    clearok(curscr, TRUE);
    screenChanged = true;
  }
  return lost;
}

int CursesCanvas::Columns() const { return COLS; }
int CursesCanvas::Rows() const { return LINES; }

void CursesCanvas::Clear() {
  // The area beside and below the 80 x 25 screen is left in the default
  // colours (pair 0).
  attrset(A_NORMAL);
  erase();
  screenChanged = true;
  panelShown.fill(PanelRow{});
}

void CursesCanvas::Put(int column, int row, Cell cell) {
  screenChanged = true;
  const CellStyle style = StyleFor(cell.attribute, colours);
  const attr_t attributes = AttributesOf(style);
  if (utf8) {
    const wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.character)), L'\0'};
    cchar_t wide{};
    setcchar(&wide, text, attributes, style.pair, nullptr);
    mvadd_wch(row - 1, column - 1, &wide);
  } else {
    const AsciiGlyph glyph = Cp437ToAscii(cell.character);
    mvaddch(row - 1, column - 1,
            LineCharacter(glyph.line, glyph.ascii) | attributes |
                static_cast<chtype>(COLOR_PAIR(style.pair)));
  }
}

// Below the screen the terminal's own colours serve for grey on black
// (dim for dark grey, inverse for black on grey): curses then needs no
// colour changes around each update, which keeps the panel's bytes few.
static std::pair<attr_t, std::int16_t> PanelStyle(std::uint8_t attribute, ColourMode colours) {
  const attr_t blink = (attribute & 0x80) != 0 ? A_BLINK : A_NORMAL;
  switch (attribute & 0x7F) {
    case 0x07:
      return {blink, 0};
    case 0x08:
      return {blink | A_DIM, 0};
    case 0x70:
      return {blink | A_REVERSE, 0};
    default:
      break;
  }
  const CellStyle style = StyleFor(attribute, colours);
  return {AttributesOf(style), style.pair};
}

void CursesCanvas::PutGlyph(int column, int row, PanelCell cell) {
  if (utf8) {
    panelWrites.push_back(PanelWrite{column, row, cell});
    return;
  }
  // Without UTF-8 curses draws the panel: the code page 437 glyph's
  // look-alike, "." for the rest.
  const std::optional<std::uint8_t> byte = UnicodeToCp437(cell.glyph);
  if (byte) {
    Put(column, row, Cell{*byte, cell.attribute});
    return;
  }
  Put(column, row, Cell{'.', cell.attribute});
}

void CursesCanvas::SetTitle(std::string_view utf8Text) {
  if (title.start.empty() || TerminalSession::GivenBack()) return;
  std::string bytes = title.start;
  // Control characters would end the sequence early.
  for (const char c : utf8Text) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) bytes += c;
  }
  bytes += title.end;
  std::fflush(stdout);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

void CursesCanvas::ShowNotice(std::string_view text) {
  // Word-wrapped into the columns there are, as many lines as fit; a line
  // break of the text starts a new line.
  const int width = std::max(COLS, 1);
  int row = 0;
  std::string line;
  std::size_t start = 0;
  while (start < text.size() && row < LINES) {
    std::size_t end = text.find_first_of(" \n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      mvaddnstr(row++, 0, line.c_str(), width);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    if (end < text.size() && text[end] == '\n' && row < LINES) {
      mvaddnstr(row++, 0, line.c_str(), width);
      line.clear();
    }
    start = end + 1;
  }
  if (!line.empty() && row < LINES) mvaddnstr(row, 0, line.c_str(), width);
  screenChanged = true;
  cursorColumn = 0;
  leaveok(stdscr, TRUE);
  if (!TerminalSession::GivenBack()) {
    curs_set(0);
    cursorShown = 0;
  }
}

void CursesCanvas::PlaceCursor(int column, int row, bool visible) {
  leaveok(stdscr, FALSE);
  move(row - 1, column - 1);
  if (column != cursorColumn || row != cursorRow) screenChanged = true;
  cursorColumn = column;
  cursorRow = row;
  const int shown = visible ? 1 : 0;
  if (shown != cursorShown && !TerminalSession::GivenBack()) {
    curs_set(shown);
    cursorShown = shown;
  }
}

void CursesCanvas::Bell() {
  screenChanged = true;
  if (!TerminalSession::GivenBack()) beep();
}

void CursesCanvas::Flush() {
  // While the terminal is the shell's the frame is kept; the resume redraws.
  if (!TerminalSession::GivenBack()) {
    if (screenChanged || panelWrites.empty()) {
      refresh();
      cursesStyled = true;
    }
    if (!panelWrites.empty()) WritePanel();
  }
  screenChanged = false;
  panelWrites.clear();
}

PanelCell& CursesCanvas::Shown(int column, int row) {
  return panelShown[static_cast<std::size_t>(row - kPanelFirstRow)]
                   [static_cast<std::size_t>(column - 1)];
}

const std::string& CursesCanvas::MoveTo(int column, int row) {
  std::string& move =
      moves[static_cast<std::size_t>((row - kPanelFirstRow) * kScreenColumns + column - 1)];
  if (move.empty()) move = Parameterised(cursorAddress, row - 1, column - 1);
  return move;
}

const std::string& CursesCanvas::MoveRight(int count) {
  std::string& move = rightMoves[static_cast<std::size_t>(count)];
  if (move.empty()) move = Parameterised(cursorRight, count);
  return move;
}

const std::string& CursesCanvas::ChangeStyle(std::uint8_t from, std::uint8_t to) {
  const auto fromTo = static_cast<std::uint16_t>(from << 8 | to);
  for (const StyleChange& change : styleChanges) {
    if (change.fromTo == fromTo) return change.bytes;
  }
  // Curses works out the change from its record of the terminal, which is
  // set to `from` without output and made plain again after.
  std::string bytes;
  panelBytes = &bytes;
  const auto [fromAttributes, fromPair] = PanelStyle(from, colours);
  vid_puts(fromAttributes, fromPair, nullptr, DropByte);
  const auto [toAttributes, toPair] = PanelStyle(to, colours);
  vid_puts(toAttributes, toPair, nullptr, AppendByte);
  vid_puts(A_NORMAL, 0, nullptr, DropByte);
  panelBytes = nullptr;
  styleChanges.push_back(StyleChange{fromTo, std::move(bytes)});
  return styleChanges.back().bytes;
}

std::optional<std::string> CursesCanvas::CellsAgain(int row, int fromColumn, int toColumn,
                                                    std::uint8_t attribute,
                                                    std::size_t limit) const {
  const PanelRow& shownRow = panelShown[static_cast<std::size_t>(row - kPanelFirstRow)];
  const auto style = PanelStyle(attribute, colours);
  std::string again;
  for (int column = fromColumn; column < toColumn; ++column) {
    const PanelCell& cell = shownRow[static_cast<std::size_t>(column - 1)];
    if (again.size() >= limit || PanelStyle(cell.attribute, colours) != style) return std::nullopt;
    AppendUtf8(again, cell.glyph);
  }
  if (again.size() >= limit) return std::nullopt;
  return again;
}

void CursesCanvas::WritePanel() {
  std::sort(panelWrites.begin(), panelWrites.end(), [](const PanelWrite& a, const PanelWrite& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  std::string bytes;
  // Curses' record of the terminal's attributes is made plain before the
  // save, so that the restore leaves the terminal as that record says.
  if (cursesStyled) {
    panelBytes = &bytes;
    vid_puts(A_NORMAL, 0, nullptr, AppendByte);
    panelBytes = nullptr;
    cursesStyled = false;
  }
  const bool restores = !saveCursor.empty() && !restoreCursor.empty();
  if (restores) bytes += saveCursor;
  std::uint8_t style = kPlainAttribute;
  int atRow = 0;
  int atColumn = 0;
  for (const PanelWrite& write : panelWrites) {
    if (write.row != atRow || write.column != atColumn) {
      std::string move = MoveTo(write.column, write.row);
      if (write.row == atRow && write.column > atColumn) {
        const std::string& right = MoveRight(write.column - atColumn);
        if (!right.empty() && right.size() < move.size()) move = right;
        // A few unchanged cells in the attributes just used, written again,
        // may be shorter than a move.
        const std::optional<std::string> again =
            CellsAgain(write.row, atColumn, write.column, style, move.size());
        if (again) move = *again;
      }
      bytes += move;
    }
    bytes += ChangeStyle(style, write.cell.attribute);
    style = write.cell.attribute;
    AppendUtf8(bytes, write.cell.glyph);
    Shown(write.column, write.row) = write.cell;
    atRow = write.row;
    atColumn = write.column + 1;
  }
  if (restores) {
    // The restore makes the terminal's attributes plain again.
    bytes += restoreCursor;
  } else {
    bytes += ChangeStyle(style, kPlainAttribute);
    int cursorY = 0;
    int cursorX = 0;
    getyx(curscr, cursorY, cursorX);
    bytes += Parameterised(cursorAddress, cursorY, cursorX);
  }
  WriteToTerminal(bytes);
}

}  // namespace type7402
