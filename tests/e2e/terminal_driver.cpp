#include "terminal_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A key decoder takes an ESC followed by nothing for 100 ms as the Esc key.
constexpr int kLoneEscMs = 250;
// Time given to the program after each write, so that the next key arrives as input of its own.
constexpr int kKeyGapMs = 30;

// Never negative: poll would take a negative timeout as a wait without end.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Encodes one code point in one to four bytes. The box line U+2502 takes the three-byte branch and
// becomes E2 94 82.
void AppendUtf8(std::string& text, std::uint32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

// Alt with a letter is sent as ESC and the letter in one string, so Type hands both to the
// terminal in a single write and no pause makes the ESC a key of its own.
std::string keys::Alt(char letter) { return std::string("\x1b") + letter; }

TerminalDriver::TerminalDriver(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& directory,
                               const std::vector<std::string>& environment,
                               const std::string& errorFile, int rowCount)
    : rows(rowCount) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    master = -1;
    return;
  }
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (!errorFile.empty()) {
      const int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (error < 0 || dup2(error, STDERR_FILENO) < 0) _exit(126);
    }
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const std::string& assignment : environment) {
      const auto equals = assignment.find('=');
      setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  slavePath = ptsname(master);
  tcgetattr(master, &settingsAtStart);

  terminal = vterm_new(rows, columns);
  vterm_set_utf8(terminal, 1);
  vterm_output_set_callback(terminal, &TerminalDriver::OnOutput, this);
  screen = vterm_obtain_screen(terminal);
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &TerminalDriver::OnTermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = &TerminalDriver::OnScrollOff,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen, &callbacks, this);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
}

TerminalDriver::~TerminalDriver() {
  // A negative exitStatus means that WaitExit has not collected the child. Once it has, the
  // process number may belong to another process and must not be signalled.
  if (pid > 0 && exitStatus < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (master >= 0) close(master);
  if (terminal != nullptr) vterm_free(terminal);
}

int TerminalDriver::OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<TerminalDriver*>(user);
  switch (prop) {
    case VTERM_PROP_ALTSCREEN:
      self->altScreen = value->boolean;
      break;
    case VTERM_PROP_CURSORVISIBLE:
      self->cursorVisible = value->boolean;
      break;
    case VTERM_PROP_MOUSE:
      self->mouseMode = value->number;
      break;
    default:
      break;
  }
  return 1;
}

// Answers to the program's terminal queries go back as the terminal's input.
int TerminalDriver::OnScrollOff(int cellCount, const VTermScreenCell* cells, void* user) {
  std::string text;
  for (int column = 0; column < cellCount; ++column) {
    const VTermScreenCell& cell = cells[column];
    if (cell.chars[0] == 0) {
      text += ' ';
    } else {
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
        AppendUtf8(text, cell.chars[i]);
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  static_cast<TerminalDriver*>(user)->scrolledOff.push_back(std::move(text));
  return 1;
}

// Answers to the program's terminal queries go back as the terminal's input.
void TerminalDriver::OnOutput(const char* bytes, std::size_t length, void* user) {
  auto* self = static_cast<TerminalDriver*>(user);
  if (self->master >= 0) {
    const ssize_t written = write(self->master, bytes, length);
    (void)written;
  }
}

// Reads for the whole of the given time, even when output comes early, so it also serves as a
// pause. A poll that times out or is interrupted ends it.
void TerminalDriver::Pump(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (master >= 0) {
    pollfd entry = {master, POLLIN, 0};
    if (poll(&entry, 1, MsLeft(deadline)) <= 0) return;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    // A hung-up terminal makes poll return at once, so the short sleep keeps this loop from
    // spinning until the deadline.
    if (n <= 0) {
      // The program has ended and closed the terminal: nothing more comes.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(MsLeft(deadline), 10)));
      if (MsLeft(deadline) == 0) return;
      continue;
    }
    vterm_input_write(terminal, buffer, static_cast<std::size_t>(n));
    // The emulator gets the bytes for the screen, and the raw stream is kept beside it.
    output.append(buffer, static_cast<std::size_t>(n));
  }
}

bool TerminalDriver::PumpOnce(int timeoutMs) {
  if (master < 0) return false;
  pollfd entry = {master, POLLIN, 0};
  if (poll(&entry, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(master, buffer, sizeof buffer);
  if (n <= 0) return false;
  vterm_input_write(terminal, buffer, static_cast<std::size_t>(n));
  output.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool TerminalDriver::WaitForScreen(const std::function<bool(const std::string&)>& holds,
                                   int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (holds(Screen())) return true;
    if (MsLeft(deadline) == 0) return false;
    Pump(std::min(MsLeft(deadline), 50));
  }
}

bool TerminalDriver::WaitForText(std::string_view text, int timeoutMs) {
  return WaitForScreen(
      [text](const std::string& shown) { return shown.find(text) != std::string::npos; },
      timeoutMs);
}

bool TerminalDriver::WaitForNoText(std::string_view text, int timeoutMs) {
  return WaitForScreen(
      [text](const std::string& shown) { return shown.find(text) == std::string::npos; },
      timeoutMs);
}

std::string TerminalDriver::Row(int row) const {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    VTermScreenCell cell = {};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column}, &cell);
    // An empty cell becomes a space, which keeps later text in its column.
    if (cell.chars[0] == 0) {
      text += ' ';
    } else {
      // A cell may hold a base character followed by combining ones.
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
        AppendUtf8(text, cell.chars[i]);
    }
  }
  return text;
}

std::string TerminalDriver::Screen() const {
  std::string text;
  for (int row = 1; row <= rows; ++row) text += Row(row) + "\n";
  return text;
}

std::pair<int, int> TerminalDriver::Find(std::string_view text) const {
  for (int row = 1; row <= rows; ++row) {
    const std::string line = Row(row);
    const std::size_t at = line.find(text);
    if (at == std::string::npos) continue;
    // Cells before the match: count the characters, not their UTF-8 bytes.
    int column = 1;
    // Bytes of the form 10xxxxxx continue a character and are skipped. In "│ A" the A is at byte 4
    // but in column 3.
    for (std::size_t i = 0; i < at; ++i)
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    return {column, row};
  }
  // No valid position has a 0 in it, so this pair means not found.
  return {0, 0};
}

void TerminalDriver::Type(std::string_view bytes) {
  if (master < 0) return;
  const ssize_t written = write(master, bytes.data(), bytes.size());
  (void)written;
  Pump(kKeyGapMs);
}

// The pauses on both sides keep the ESC alone: a byte close behind it would turn it into an Alt
// key or the start of a sequence.
void TerminalDriver::Esc() {
  Pump(kKeyGapMs);
  Type("\x1b");
  Pump(kLoneEscMs);
}

// Mouse reports in SGR form, button 0 being the left one: a final M is the press and a final m the
// release.
void TerminalDriver::Click(int column, int row) {
  const std::string position = std::to_string(column) + ";" + std::to_string(row);
  Type("\x1b[<0;" + position + "M");
  Pump(60);
  Type("\x1b[<0;" + position + "m");
}

int TerminalDriver::WaitExit(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (exitStatus < 0) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      // An exit status is returned as it is and a signal as 128 plus its number, as shells do:
      // SIGKILL gives 137. The value is kept, so a later call does not wait for the child again.
      exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (MsLeft(deadline) == 0) return -1;
    Pump(20);
  }
  // Collects what the program wrote just before it ended, such as the sequences that restore the
  // screen.
  Pump(50);
  return exitStatus;
}

TerminalDriver::CellLook TerminalDriver::Look(int column, int row) const {
  VTermScreenCell cell = {};
  vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
  CellLook look;
  // Default and direct RGB colours are not palette indexes and leave the field at its initial
  // value.
  if (VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) {
    look.foreground = cell.fg.indexed.idx;
  }
  if (VTERM_COLOR_IS_INDEXED(&cell.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) {
    look.background = cell.bg.indexed.idx;
  }
  look.blink = cell.attrs.blink != 0;
  look.bold = cell.attrs.bold != 0;
  return look;
}

std::pair<int, int> TerminalDriver::Cursor() const {
  VTermPos position = {};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal), &position);
  return {position.col + 1, position.row + 1};
}

void TerminalDriver::Resize(int newColumns, int newRows) {
  columns = newColumns;
  rows = newRows;
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The emulator changes size before the program is told, so the redraw that follows lands on a
  // screen of the new size.
  vterm_set_size(terminal, rows, columns);
  ioctl(master, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
  Pump(100);
}

// Goes to the emulator alone: the screen is spoiled without the program knowing, as by output from
// elsewhere.
void TerminalDriver::Scribble(std::string_view bytes) {
  vterm_input_write(terminal, bytes.data(), bytes.size());
}

termios TerminalDriver::LineSettings() const {
  termios settings = {};
  // Asked through the master, which stays open here after the program has ended.
  tcgetattr(master, &settings);
  return settings;
}
