#pragma once

#include <termios.h>
#include <vterm.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A program run in a pseudo-terminal of 80 x 25 (or more rows) with
// TERM=xterm-256color (unless the environment given says otherwise),
// its output read through a real terminal emulator (libvterm), and keys and
// mouse reports sent as an xterm sends them.
class TerminalDriver {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // With `errorFile`, the program's standard error goes to that file
  // instead of the terminal.
  TerminalDriver(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory, const std::vector<std::string>& environment = {},
                 const std::string& errorFile = {}, int rows = kRows);
  ~TerminalDriver();
  TerminalDriver(const TerminalDriver&) = delete;
  TerminalDriver& operator=(const TerminalDriver&) = delete;

  bool Started() const { return master >= 0; }
  int Pid() const { return pid; }

  // Reads the program's output into the emulator for the time given.
  void Pump(int ms);
  // Waits at most `timeoutMs` for output and reads what is there at once;
  // false when none came.
  bool PumpOnce(int timeoutMs);
  // Waits until the text shows anywhere on the screen.
  bool WaitForText(std::string_view text, int timeoutMs);
  bool WaitForNoText(std::string_view text, int timeoutMs);
  // Waits until `holds` is true of one and the same screen (given as
  // Screen() gives it).
  bool WaitForScreen(const std::function<bool(const std::string&)>& holds, int timeoutMs);

  // Row 1..25 (or as many as the terminal has) as UTF-8 text, every cell
  // (blanks included).
  std::string Row(int row) const;
  std::string Screen() const;
  // One cell's look: colour indices (-1 the default), blink, bold.
  struct CellLook {
    int foreground = -1;
    int background = -1;
    bool blink = false;
    bool bold = false;
    friend bool operator==(const CellLook&, const CellLook&) = default;
  };
  CellLook Look(int column, int row) const;
  int Rows() const { return rows; }
  // Gives the terminal a new size, as a window manager does (SIGWINCH).
  void Resize(int newColumns, int newRows);
  // Every byte the program wrote, from the start.
  const std::string& Output() const { return output; }
  // The lines that scrolled off the top into the scrollback, oldest first,
  // without their trailing blanks.
  const std::vector<std::string>& ScrolledOff() const { return scrolledOff; }
  // Spoils the emulated screen as line noise would, without the program.
  void Scribble(std::string_view bytes);
  // The cell (1-based column, row) where the text begins on the screen;
  // {0, 0} when it is not there.
  std::pair<int, int> Find(std::string_view text) const;

  // Bytes as the terminal sends them for keys; a lone Esc waits long enough
  // to count as the Esc key.
  void Type(std::string_view bytes);
  void Esc();
  // A left click on a cell (1-based): SGR press and release reports.
  void Click(int column, int row);

  // The program's exit status, or -1 when it has not ended within the time.
  int WaitExit(int timeoutMs);

  // What the program left the terminal in.
  bool AltScreen() const { return altScreen; }
  bool CursorVisible() const { return cursorVisible; }
  // The cursor's cell, (column, row), 1-based.
  std::pair<int, int> Cursor() const;
  int MouseMode() const { return mouseMode; }
  // The line settings of the terminal, as the program left them.
  termios LineSettings() const;
  const termios& SettingsAtStart() const { return settingsAtStart; }

 private:
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user);
  static void OnOutput(const char* bytes, std::size_t length, void* user);
  static int OnScrollOff(int cellCount, const VTermScreenCell* cells, void* user);

  int master = -1;
  int pid = -1;
  int exitStatus = -1;
  std::string slavePath;
  termios settingsAtStart = {};
  VTerm* terminal = nullptr;
  VTermScreen* screen = nullptr;
  bool altScreen = false;
  bool cursorVisible = true;
  int mouseMode = 0;
  int rows = kRows;
  int columns = kColumns;
  std::string output;
  std::vector<std::string> scrolledOff;
};

// Key sequences an xterm sends.
namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kF2 = "\x1bOQ";
inline constexpr std::string_view kF3 = "\x1bOR";
inline constexpr std::string_view kF4 = "\x1bOS";
inline constexpr std::string_view kF5 = "\x1b[15~";
inline constexpr std::string_view kF6 = "\x1b[17~";
inline constexpr std::string_view kF7 = "\x1b[18~";
inline constexpr std::string_view kF8 = "\x1b[19~";
inline constexpr std::string_view kF9 = "\x1b[20~";
inline constexpr std::string_view kF10 = "\x1b[21~";
inline constexpr std::string_view kCtrlX = "\x18";
inline constexpr std::string_view kCtrlL = "\x0c";
inline constexpr std::string_view kCtrlZ = "\x1a";
// Alt-letter as ESC and the letter.
std::string Alt(char letter);
}  // namespace keys
