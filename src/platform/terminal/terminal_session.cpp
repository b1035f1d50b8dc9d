#include "platform/terminal/terminal_session.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/terminal/curses_canvas.h"
#include "platform/terminal/terminal_events.h"

namespace type7402 {
namespace {

constexpr int kTerminalFd = STDIN_FILENO;
constexpr int kOutputFd = STDOUT_FILENO;
// xterm button-event tracking with SGR reports.
constexpr std::string_view kMouseOn = "\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1002l";

// xterm's title stack: the title the program found is pushed at start and
// popped whenever the terminal is given back.
constexpr std::string_view kTitlePush = "\x1b[22;2t";
constexpr std::string_view kTitlePop = "\x1b[23;2t";

// xterm's metaSendsEscape: with it Alt-letter arrives as ESC and the letter,
// which a stock xterm does not send otherwise. The terminal's own setting is
// saved before it is set, and restored whenever the terminal is given back.
constexpr std::string_view kAltSendsEscapeOn = "\x1b[?1036s\x1b[?1036h";
constexpr std::string_view kAltSendsEscapeRestore = "\x1b[?1036r";

constexpr std::array kTerminateSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

bool HasCapability(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<char*>(-1);
}

// Everything the signal path needs lives here, prepared in advance.
struct SequenceBuffer {
  std::array<char, 256> bytes{};
  std::size_t length = 0;

  void Append(std::string_view text) {
    for (std::size_t i = 0; i < text.size() && length < bytes.size(); ++i) {
      // Padding ("$<5>") is for real terminals of old; it is not output.
      if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
        const std::size_t end = text.find('>', i);
        if (end != std::string_view::npos) {
          i = end;
          continue;
        }
      }
      bytes[length++] = text[i];
    }
  }
  void AppendCapability(const char* name);
  void WriteOut() const {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t written = write(kOutputFd, bytes.data() + done, length - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;  // the terminal is gone: nothing more to do
      done += static_cast<std::size_t>(written);
    }
  }
};

struct EmergencySlot {
  std::atomic<TerminalSession::EmergencyStep> step{nullptr};
  std::atomic<void*> context{nullptr};
};

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the signal
// handlers and the exit hook can reach only static storage.
std::array<EmergencySlot, TerminalSession::kMaxEmergencySteps> emergencySteps;
volatile std::sig_atomic_t sessionActive = 0;
termios shellModes{};
termios programModes{};
SequenceBuffer giveBackSequence;
SequenceBuffer takeSequence;
SCREEN* screen = nullptr;
// The pipe the signal handlers wake the program's wait through.
int wakeRead = -1;
int wakeWrite = -1;
bool exitHookInstalled = false;

struct SavedAction {
  int signal = 0;
  struct sigaction action {};
};
std::array<SavedAction, kTerminateSignals.size() + kCrashSignals.size() + 3> savedActions;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

void SequenceBuffer::AppendCapability(const char* name) {
  if (HasCapability(name)) Append(tigetstr(name));
}

void RunEmergencySteps() {
  for (EmergencySlot& slot : emergencySteps) {
    const TerminalSession::EmergencyStep step = slot.step.load();
    if (step != nullptr) step(slot.context.load());
  }
}

void GiveBackNow() {
  if (!sessionActive || TerminalEvents::GivenBack()) return;
  TerminalEvents::SetGivenBack(true);
  giveBackSequence.WriteOut();
  tcsetattr(kTerminalFd, TCSADRAIN, &shellModes);
}

void TakeNow() {
  if (!sessionActive || !TerminalEvents::GivenBack()) return;
  tcsetattr(kTerminalFd, TCSADRAIN, &programModes);
  takeSequence.WriteOut();
  TerminalEvents::SetGivenBack(false);
  TerminalEvents::MarkResume();
}

// The signal's default action, now: the handler had it blocked.
void RaiseDefault(int signal) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

void OnTerminate(int signal) {
  RunEmergencySteps();
  GiveBackNow();
  RaiseDefault(signal);
}

void Install(int signal, void (*handler)(int), int flags);

void OnSuspend(int) {
  const int savedErrno = errno;
  GiveBackNow();
  RaiseDefault(SIGTSTP);  // stops here until SIGCONT
  Install(SIGTSTP, OnSuspend, SA_RESTART);
  // In an orphaned process group the stop is discarded and no SIGCONT
  // comes: take the terminal again at once.
  if (tcgetpgrp(kTerminalFd) == getpgrp()) TakeNow();
  errno = savedErrno;
}

// Wakes the program's wait for a change the next frame must take: a flag
// alone would be missed by a signal that comes after the frame was drawn and
// before the wait began.
void WakeTheWait() {
  if (wakeWrite < 0) return;
  const char byte = 0;
  const ssize_t written = write(wakeWrite, &byte, 1);  // a full pipe wakes it already
  (void)written;
}

void OnContinue(int) {
  const int savedErrno = errno;
  // Continued in the background ("bg") the terminal stays the shell's until
  // "fg" continues the program again.
  if (TerminalEvents::GivenBack()) {
    if (tcgetpgrp(kTerminalFd) == getpgrp()) TakeNow();
  } else {
    TerminalEvents::MarkResume();  // stopped without warning: the screen may be spoilt
  }
  WakeTheWait();
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  TerminalEvents::MarkResize();
  WakeTheWait();
  errno = savedErrno;
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  // The asynchronous ones do not interrupt each other's handlers.
  for (const int other : kTerminateSignals) sigaddset(&action.sa_mask, other);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
  sigaddset(&action.sa_mask, SIGWINCH);
  sigaction(signal, &action, nullptr);
}

void InstallHandlers() {
  std::size_t saved = 0;
  const auto install = [&saved](int signal, void (*handler)(int), int flags) {
    savedActions[saved].signal = signal;
    sigaction(signal, nullptr, &savedActions[saved].action);
    ++saved;
    Install(signal, handler, flags);
  };
  for (const int signal : kTerminateSignals) install(signal, OnTerminate, 0);
  for (const int signal : kCrashSignals) install(signal, OnTerminate, SA_RESETHAND | SA_NODEFER);
  install(SIGTSTP, OnSuspend, SA_RESTART);
  install(SIGCONT, OnContinue, SA_RESTART);
  install(SIGWINCH, OnResize, SA_RESTART);
}

void RestoreHandlers() {
  for (const SavedAction& saved : savedActions) {
    if (saved.signal != 0) sigaction(saved.signal, &saved.action, nullptr);
  }
}

void CloseWakePipe() {
  const int readEnd = wakeRead;
  const int writeEnd = wakeWrite;
  wakeWrite = -1;
  wakeRead = -1;
  if (writeEnd >= 0) close(writeEnd);
  if (readEnd >= 0) close(readEnd);
}

void GiveBackAtExit() {
  // std::exit skips the session's destructor: give the terminal back here.
  GiveBackNow();
  sessionActive = 0;
}

ColourMode ChooseColours() {
  if (!has_colors() || start_color() == ERR) return ColourMode::kMonochrome;
  ColourMode mode = ColourMode::kMonochrome;
  if (COLORS >= 256 && COLOR_PAIRS >= PairCount(ColourMode::kPaletteColours)) {
    mode = ColourMode::kPaletteColours;
  } else if (COLORS >= 16 && COLOR_PAIRS >= PairCount(ColourMode::kSixteenColours)) {
    mode = ColourMode::kSixteenColours;
  } else if (COLORS >= 8 && COLOR_PAIRS >= PairCount(ColourMode::kEightColours)) {
    mode = ColourMode::kEightColours;
  } else {
    return ColourMode::kMonochrome;
  }
  // Pair 0, for what lies beside the screen, is the terminal's own colours,
  // left as they are; every cell of the screen and the panel has a pair of
  // its own.
  use_default_colors();
  for (int pair = 1; pair < PairCount(mode); ++pair) {
    init_pair(static_cast<short>(pair),
              static_cast<short>(ModeColour(mode, PairForeground(mode, pair))),
              static_cast<short>(ModeColour(mode, PairBackground(mode, pair))));
  }
  return mode;
}

bool TermIs(const char* type, std::string_view prefix) {
  return type != nullptr && std::string_view(type).substr(0, prefix.size()) == prefix;
}

// How the title is set: terminfo's status-line strings where it has them,
// else the xterm OSC 2 form on terminals that take it; never on the Linux
// console or a dumb terminal.
CursesCanvas::TitleSequences ChooseTitle() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || TermIs(type, "linux") || std::string_view(type) == "dumb") return {};
  if (HasCapability("tsl") && HasCapability("fsl")) {
    const char* start = tiparm(tigetstr("tsl"), 0);
    if (start != nullptr) return {start, tigetstr("fsl")};
  }
  const bool xtermLike = tigetflag("XT") > 0 || TermIs(type, "xterm") || TermIs(type, "tmux") ||
                         TermIs(type, "screen") || TermIs(type, "rxvt");
  if (xtermLike) return {"\x1b]2;", "\x07"};
  return {};
}

// Only xterm and the terminals that call themselves one know the mode.
bool TerminalIsXterm() { return TermIs(std::getenv("TERM"), "xterm"); }

// The terminal can report mouse events the xterm way. The Linux console's
// mouse goes through its own daemon, which these reports do not reach.
bool TerminalHasMouse() {
  if (!HasCapability("kmous")) return false;
  const char* type = std::getenv("TERM");
  return type == nullptr || std::strncmp(type, "linux", 5) != 0;
}

// Runs its undo step when it goes, unless what it guards was kept.
class UndoStep {
 public:
  explicit UndoStep(void (*givenStep)()) : step(givenStep) {}
  ~UndoStep() {
    if (step != nullptr) step();
  }
  UndoStep(const UndoStep&) = delete;
  UndoStep& operator=(const UndoStep&) = delete;

  void Keep() { step = nullptr; }

 private:
  void (*step)();
};

std::string TerminalType() {
  const char* type = std::getenv("TERM");
  return type != nullptr ? type : "";
}

// The curses screen ended and the terminal modes the shell had put back.
void EndScreen() {
  endwin();
  delscreen(screen);
  screen = nullptr;
  // Already on the way out of a failed start: a terminal that refuses its
  // own modes back leaves nothing more to try.
  [[maybe_unused]] const int restored = tcsetattr(kTerminalFd, TCSADRAIN, &shellModes);
}

// The program's modes over those curses set: no signal keys, no flow
// control, no line-end translation, one byte at a time.
CallResult TakeProgramModes() {
  if (tcgetattr(kTerminalFd, &programModes) != 0) {
    return CallResult::Failed(errno, {}, "cannot read the terminal settings");
  }
  programModes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  programModes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
  programModes.c_cc[VMIN] = 1;
  programModes.c_cc[VTIME] = 0;
  if (tcsetattr(kTerminalFd, TCSADRAIN, &programModes) != 0) {
    return CallResult::Failed(errno, {}, "cannot set the terminal modes");
  }
  return {};
}

// What the signal path writes to give the terminal back and to take it
// again, prepared while allocation is still allowed.
void PrepareSequences(bool mouseReporting, bool hasTitle, bool altSendsEscape) {
  giveBackSequence = SequenceBuffer{};
  takeSequence = SequenceBuffer{};
  if (altSendsEscape) giveBackSequence.Append(kAltSendsEscapeRestore);
  if (mouseReporting) giveBackSequence.Append(kMouseOff);
  giveBackSequence.AppendCapability("cnorm");
  giveBackSequence.AppendCapability("sgr0");
  giveBackSequence.AppendCapability("rmcup");
  if (hasTitle) giveBackSequence.Append(kTitlePop);
  takeSequence.AppendCapability("smcup");
  if (altSendsEscape) takeSequence.Append(kAltSendsEscapeOn);
  if (mouseReporting) takeSequence.Append(kMouseOn);
  if (hasTitle) takeSequence.Append(kTitlePush);
}

}  // namespace

bool TerminalSession::AddEmergencyStep(EmergencyStep step, void* context) {
  for (EmergencySlot& slot : emergencySteps) {
    if (slot.step.load() != nullptr) continue;
    slot.context.store(context);
    slot.step.store(step);
    return true;
  }
  return false;
}

void TerminalSession::RemoveEmergencyStep(EmergencyStep step, void* context) {
  for (EmergencySlot& slot : emergencySteps) {
    if (slot.step.load() == step && slot.context.load() == context) slot.step.store(nullptr);
  }
}

std::unique_ptr<TerminalSession> TerminalSession::Open(bool mouseWanted, CallResult& failure) {
  failure = {};
  if (sessionActive) {
    failure = CallResult::Refused("the terminal is already in use");
    return nullptr;
  }
  if (!isatty(kTerminalFd) || !isatty(kOutputFd)) {
    failure = CallResult::Refused("standard input and output must be a terminal");
    return nullptr;
  }
  if (tcgetattr(kTerminalFd, &shellModes) != 0) {
    failure = CallResult::Failed(errno, {}, "cannot read the terminal settings");
    return nullptr;
  }
  // Only the character set comes from the environment: it says how the
  // terminal takes characters. Numbers, times and messages stay in the C
  // locale's form, and no other locale data is loaded.
  std::setlocale(LC_CTYPE, "");
  std::unique_ptr<TerminalSession> session(new TerminalSession());
  session->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  int wake[2] = {-1, -1};
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    failure = CallResult::Failed(errno, {}, "cannot make a pipe");
    return nullptr;
  }
  wakeRead = wake[0];
  wakeWrite = wake[1];
  UndoStep wakePipe(CloseWakePipe);
  // Installed first, so that curses leaves these signals to us; a size
  // change from here on is kept for the first frame. Each step taken is
  // undone, in reverse, when a later one fails.
  TerminalEvents::Clear();
  InstallHandlers();
  UndoStep handlers(RestoreHandlers);
  screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    failure = CallResult::Refused("unknown terminal type \"" + TerminalType() + "\"");
    return nullptr;
  }
  UndoStep curses(EndScreen);
  set_term(screen);
  // Keys are read by the program's own wait, never by curses: a frame is
  // sent whole, without curses polling the keyboard twice per update.
  typeahead(-1);
  if (!HasCapability("cup")) {
    failure =
        CallResult::Refused("the terminal type \"" + TerminalType() + "\" cannot place the cursor");
    return nullptr;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  session->colours = ChooseColours();
  failure = TakeProgramModes();
  if (!failure.Ok()) return nullptr;
  def_prog_mode();

  session->mouseReporting = mouseWanted && TerminalHasMouse();
  const CursesCanvas::TitleSequences title = ChooseTitle();
  session->hasTitle = !title.start.empty();
  session->altSendsEscape = TerminalIsXterm();
  PrepareSequences(session->mouseReporting, session->hasTitle, session->altSendsEscape);

  refresh();  // sends curses' start-up output (the alternate screen) first
  SequenceBuffer on;
  if (session->altSendsEscape) on.Append(kAltSendsEscapeOn);
  if (session->mouseReporting) on.Append(kMouseOn);
  if (session->hasTitle) on.Append(kTitlePush);
  on.WriteOut();
  session->canvas = std::make_unique<CursesCanvas>(session->colours, session->utf8, title);
  wakePipe.Keep();
  handlers.Keep();
  curses.Keep();
  TerminalEvents::Clear();
  // Curses read the size while starting, but a size given just after the
  // program started may have come after that read: the first frame reads it
  // once more.
  TerminalEvents::MarkResize();
  sessionActive = 1;
  if (!exitHookInstalled) {
    exitHookInstalled = true;
    std::atexit(GiveBackAtExit);
  }
  return session;
}

TerminalSession::~TerminalSession() {
  if (!sessionActive) return;
  if (!TerminalEvents::GivenBack()) {
    SequenceBuffer off;
    if (altSendsEscape) off.Append(kAltSendsEscapeRestore);
    if (mouseReporting) off.Append(kMouseOff);
    off.WriteOut();
    curs_set(1);
    endwin();
    if (hasTitle) {
      SequenceBuffer pop;
      pop.Append(kTitlePop);
      pop.WriteOut();
    }
  }
  tcsetattr(kTerminalFd, TCSADRAIN, &shellModes);
  sessionActive = 0;
  RestoreHandlers();
  CloseWakePipe();
  delscreen(screen);
  screen = nullptr;
}

int TerminalSession::InputFd() const { return kTerminalFd; }

WaitInterest TerminalSession::SignalWake::Interest() const {
  WaitInterest interest;
  interest.fd = wakeRead;
  // The pipe stays the same from the session's start to its end.
  interest.standing = true;
  return interest;
}

void TerminalSession::SignalWake::OnReady(bool readable, bool /*writable*/) {
  if (!readable) return;
  std::array<char, 64> bytes{};
  while (read(wakeRead, bytes.data(), bytes.size()) > 0) {
  }
}

TerminalCanvas& TerminalSession::Canvas() { return *canvas; }

void TerminalSession::Suspend() {
  // As a SIGTSTP from outside: the handler gives the terminal back and stops.
  if (sessionActive) raise(SIGTSTP);
}

bool TerminalSession::ScreenFits() {
  winsize size{};
  if (ioctl(kOutputFd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return true;
  }
  return size.ws_col >= kScreenColumns && size.ws_row >= kScreenRows;
}

}  // namespace type7402
