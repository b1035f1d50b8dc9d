#include "platform/terminal/curses_canvas.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/cp437.h"
#include "platform/terminal/terminal_events.h"

namespace type7402 {
namespace {

attr_t AttributesOf(const CellStyle& style) {
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.reverse) attributes |= A_REVERSE;
  if (style.dim) attributes |= A_DIM;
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

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string text = value;
  // Delays ("$<5>") are for tputs, which these bytes never pass through:
  // written as they stand they would show on the screen.
  for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
    const std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

// The cursor moves of nearly every terminal's entry, filled in here: the
// terminfo interpreter costs thousands of instructions a call.
constexpr std::string_view kAnsiCursorAddress = "\033[%i%p1%d;%p2%dH";

// The panel's steps: terminfo's name for the sequence with a count, for a
// count of 1 where it has one of its own (not "cud1", which is often a line
// feed that the line discipline may turn into two moves), the ANSI form of
// the sequence, filled in here where terminfo's is that, and its final byte.
struct StepCapability {
  const char* name;
  const char* single;
  std::string_view ansi;
  char ansiFinal;
};
constexpr std::array<StepCapability, static_cast<std::size_t>(PanelWriter::Step::kCount)>
    kStepCapabilities = {{
        {"cuf", "cuf1", "\033[%p1%dC", 'C'},
        {"cub", "cub1", "\033[%p1%dD", 'D'},
        {"cud", nullptr, "\033[%p1%dB", 'B'},
        {"cuu", "cuu1", "\033[%p1%dA", 'A'},
        {"hpa", nullptr, "\033[%i%p1%dG", 'G'},
        {"dch", "dch1", "\033[%p1%dP", 'P'},
        {"ich", "ich1", "\033[%p1%d@", '@'},
        {"ech", nullptr, "\033[%p1%dX", 'X'},
    }};
// Counts past this are never asked for: the panel is no wider.
constexpr int kMostStepCount = 1000;

// "ESC [", the numbers apart by ";", then `final`, into `out`.
void FillAnsi(std::string& out, std::initializer_list<int> numbers, char final) {
  std::array<char, 32> text{};
  char* end = text.data();
  *end++ = '\033';
  *end++ = '[';
  bool first = true;
  for (const int number : numbers) {
    if (!first) *end++ = ';';
    first = false;
    end = std::to_chars(end, text.data() + text.size() - 1, number).ptr;
  }
  *end++ = final;
  out.assign(text.data(), end);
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
      cursorAddress(Capability("cup")),
      ansiAddress(cursorAddress == kAnsiCursorAddress),
      panel(PanelTerminal()) {
  // Erased cells look as written spaces only where they take the current
  // background colour.
  const bool erasesInColour = tigetflag("bce") > 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const StepCapability& capability = kStepCapabilities[i];
    StepSequences& step = steps[i];
    if (static_cast<PanelWriter::Step>(i) == PanelWriter::Step::kEraseCells && !erasesInColour) {
      continue;
    }
    step.pattern = Capability(capability.name);
    if (capability.single != nullptr) step.single = Capability(capability.single);
    if (step.pattern == capability.ansi) step.ansiFinal = capability.ansiFinal;
  }
}

PanelWriter::Terminal CursesCanvas::PanelTerminal() {
  PanelWriter::Terminal terminal;
  terminal.saveCursor = Capability("sc");
  terminal.restoreCursor = Capability("rc");
  terminal.moveTo = [this](int column, int row) -> const std::string& {
    return MoveTo(column, row);
  };
  terminal.carriageReturn = Capability("cr");
  terminal.step = [this](PanelWriter::Step step, int count) -> const std::string& {
    return PanelStep(step, count);
  };
  terminal.changeStyle = [this](std::uint8_t from, std::uint8_t to) -> const std::string& {
    return ChangeStyle(from, to);
  };
  terminal.cursorBack = [this] {
    int cursorY = 0;
    int cursorX = 0;
    getyx(curscr, cursorY, cursorX);
    return Parameterised(cursorAddress, cursorY, cursorX);
  };
  return terminal;
}

bool CursesCanvas::TakeFullRedraw() {
  if (!TerminalEvents::AnyPending()) return false;
  bool lost = false;
  if (TerminalEvents::TakeResize()) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resize_term(size.ws_row, size.ws_col);
    }
    lost = true;
  }
  if (TerminalEvents::TakeRedraw()) lost = true;
  if (TerminalEvents::TakeResume()) {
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
  // The area beside the 80 x 25 screen is left in the default colours
  // (pair 0); the panel's rows are drawn again in their own.
  attrset(A_NORMAL);
  erase();
  // The panel's rows go round curses, which takes them for blank: only a
  // clear of the terminal itself wipes them.
  if (panelDrawn) clearok(curscr, TRUE);
  screenChanged = true;
  panel.Clear(COLS);
}

void CursesCanvas::Put(int column, int row, Cell cell) {
  screenChanged = true;
  const CellStyle style = StyleFor(cell.attribute, colours);
  const attr_t attributes = AttributesOf(style);
  if (style.hidden) cell.character = ' ';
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

// The panel's attributes in explicit colours at every colour depth, as the
// screen's own.
static std::pair<attr_t, std::int16_t> PanelStyle(std::uint8_t attribute, ColourMode colours) {
  const CellStyle style = StyleFor(attribute, colours);
  return {AttributesOf(style), style.pair};
}

void CursesCanvas::PutGlyphs(int column, int row, std::span<const PanelCell> cells) {
  if (utf8) {
    panel.Put(column, row, cells);
    return;
  }
  for (const PanelCell cell : cells) PutLookAlike(column++, row, cell);
}

void CursesCanvas::PutLookAlike(int column, int row, PanelCell cell) {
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
  if (title.start.empty() || TerminalEvents::GivenBack()) return;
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
  if (!TerminalEvents::GivenBack()) {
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
  if (shown != cursorShown && !TerminalEvents::GivenBack()) {
    curs_set(shown);
    cursorShown = shown;
  }
}

void CursesCanvas::Bell() {
  screenChanged = true;
  if (!TerminalEvents::GivenBack()) beep();
}

void CursesCanvas::Flush() {
  // While the terminal is the shell's the frame is kept; the resume redraws.
  if (!TerminalEvents::GivenBack()) {
    const bool panelPending = panel.Pending();
    if (panelPending) panelDrawn = true;
    if (screenChanged || !panelPending) {
      refresh();
      // Curses' output moved the cursor: the one saved is no longer the screen's.
      panel.CursorMoved();
      frameBytes.clear();
      if (panelDrawn) AppendRestInPanelStyle(frameBytes);
      if (panelPending) frameBytes += panel.Take();
      if (!frameBytes.empty()) WriteToTerminal(frameBytes);
    } else {
      // Only panel cells: curses has nothing to send.
      WriteToTerminal(panel.Take());
    }
  }
  screenChanged = false;
}

const std::string& CursesCanvas::MoveTo(int column, int row) {
  if (movesColumns != COLS) {
    movesColumns = COLS;
    moves.assign(static_cast<std::size_t>(std::max(COLS, 1)) * kPanelRows, std::string());
  }
  const auto index = static_cast<std::size_t>((row - kPanelFirstRow) * movesColumns + column - 1);
  std::string& move = moves[index];
  if (!move.empty()) return move;
  if (!ansiAddress) {
    move = Parameterised(cursorAddress, row - 1, column - 1);
  } else if (column == 1) {
    // The column left out is the first.
    FillAnsi(move, {row}, 'H');
  } else {
    FillAnsi(move, {row, column}, 'H');
  }
  return move;
}

const std::string& CursesCanvas::PanelStep(PanelWriter::Step which, int count) {
  static const std::string none;
  StepSequences& step = steps[static_cast<std::size_t>(which)];
  if (count < 1 || count > kMostStepCount || (step.pattern.empty() && step.single.empty())) {
    return none;
  }
  const auto index = static_cast<std::size_t>(count);
  if (step.filled.size() <= index) step.filled.resize(index + 1);
  std::string& filled = step.filled[index];
  if (!filled.empty()) return filled;
  if (count == 1 && !step.single.empty() && (step.ansiFinal == 0 || step.single.size() < 3)) {
    filled = step.single;
  } else if (step.ansiFinal != 0) {
    // A count of 1 is the ANSI form's default, left out.
    if (count == 1) {
      FillAnsi(filled, {}, step.ansiFinal);
    } else {
      FillAnsi(filled, {count}, step.ansiFinal);
    }
  } else if (!step.pattern.empty()) {
    // terminfo counts columns from 0.
    filled = Parameterised(step.pattern, which == PanelWriter::Step::kColumn ? count - 1 : count);
  }
  return filled;
}

const std::string& CursesCanvas::ChangeStyle(std::uint8_t from, std::uint8_t to) {
  const auto fromTo = static_cast<std::uint16_t>(from << 8 | to);
  for (const StyleChange& change : styleChanges) {
    if (change.fromTo == fromTo) return change.bytes;
  }
  // Worked out from terminfo's own sequences rather than by curses, which
  // resets everything for any change and sends both colours again: an
  // attribute that comes on is added alone (a blinking lamp is one short
  // sequence); one that goes off needs the reset, then all of `to`.
  const CellStyle was = StyleFor(from, colours);
  const CellStyle style = StyleFor(to, colours);
  const bool onlyAdded = (!was.bold || style.bold) && (!was.blink || style.blink) &&
                         (!was.reverse || style.reverse) && (!was.dim || style.dim);
  std::string bytes;
  if (!onlyAdded) bytes += Capability("sgr0");
  const auto add = [&](bool wanted, bool had, const char* name) {
    if (wanted && (!had || !onlyAdded)) bytes += Capability(name);
  };
  add(style.bold, was.bold, "bold");
  add(style.blink, was.blink, "blink");
  add(style.reverse, was.reverse, "rev");
  add(style.dim, was.dim, "dim");
  if (colours != ColourMode::kMonochrome) {
    for (const bool foreground : {true, false}) {
      const int colour = PairColour(foreground, style.pair);
      if (onlyAdded && PairColour(foreground, was.pair) == colour) continue;
      bytes += Parameterised(Capability(foreground ? "setaf" : "setab"), colour);
    }
  }
  styleChanges.push_back(StyleChange{fromTo, std::move(bytes)});
  return styleChanges.back().bytes;
}

int CursesCanvas::PairColour(bool foreground, int pair) const {
  return ModeColour(colours,
                    foreground ? PairForeground(colours, pair) : PairBackground(colours, pair));
}

void CursesCanvas::AppendRestInPanelStyle(std::string& bytes) {
  panelBytes = &bytes;
  const auto [attributes, pair] = PanelStyle(kPanelAttribute, colours);
  vid_puts(attributes, pair, nullptr, AppendByte);
  panelBytes = nullptr;
}

}  // namespace type7402
