#include "platform/terminal/terminal_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/screen/terminal_renderer.h"
#include "platform/terminal/terminal_events.h"
#include "platform/video_memory.h"

namespace type7402 {
namespace {

constexpr std::string_view kAlternateOn = "\x1b[?1049h";
constexpr std::string_view kAlternateOff = "\x1b[?1049l";
constexpr std::string_view kMouseOn = "\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1002l";
constexpr std::string_view kReady = "<ready>";
constexpr std::string_view kStep = "<step>";

void Say(std::string_view text) {
  if (write(STDOUT_FILENO, text.data(), text.size()) < 0) _exit(90);
}

void EmergencyStep(void*) { Say(kStep); }

// What the program did with its terminal: a child process on a fresh
// pseudo-terminal, which the test drives from the other side.
struct PtyRun {
  std::string output;
  std::string afterReady;  // output from the ready mark on
  int status = 0;
  termios before{};
  termios after{};
};

PtyRun RunOnPty(const std::function<void()>& child, const std::function<void(pid_t)>& onReady) {
  PtyRun run;
  int master = -1;
  int slave = -1;
  winsize size{30, 100, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  tcgetattr(slave, &run.before);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(slave);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    child();
    _exit(0);
  }
  bool readySeen = false;
  bool exited = false;
  while (!exited) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 20) > 0) {
      char buffer[4096];
      const ssize_t count = read(master, buffer, sizeof buffer);
      if (count > 0) run.output.append(buffer, static_cast<std::size_t>(count));
    }
    if (!readySeen && run.output.find(kReady) != std::string::npos) {
      readySeen = true;
      onReady(pid);
    }
    exited = waitpid(pid, &run.status, WNOHANG) == pid;
  }
  for (;;) {  // what is still in the pipe
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) break;
    char buffer[4096];
    const ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(count));
  }
  tcgetattr(slave, &run.after);
  close(master);
  close(slave);
  const std::size_t mark = run.output.find(kReady);
  if (mark != std::string::npos) run.afterReady = run.output.substr(mark);
  return run;
}

void OpenAndSayReady(std::unique_ptr<TerminalSession>& session) {
  CallResult failure;
  session = TerminalSession::Open(true, failure);
  if (!session) _exit(91);
  if (!session->MouseReporting() || !session->Utf8() || !session->HasColours()) _exit(92);
  TerminalSession::AddEmergencyStep(EmergencyStep, nullptr);
  Say(kReady);
}

void WaitForSignals() {
  for (int i = 0; i < 500; ++i) usleep(10'000);
  _exit(93);
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

TEST(TerminalSessionTest, TerminalIsGivenBackOnEveryEnd) {
  struct Case {
    const char* name;
    std::function<void()> child;
    int signal;   // sent from outside once the program is ready; 0: none
    int endedBy;  // the signal the program ends with; 0: it exits
    int exitStatus;
    bool stepRuns;  // the emergency step ran
  };
  const Case cases[] = {
      {"normal end",
       [] {
         std::unique_ptr<TerminalSession> session;
         OpenAndSayReady(session);
         session.reset();
         _exit(0);
       },
       0, 0, 0, false},
      {"std::exit",
       [] {
         std::unique_ptr<TerminalSession> session;
         OpenAndSayReady(session);
         std::exit(3);
       },
       0, 0, 3, false},
      {"SIGTERM",
       [] {
         std::unique_ptr<TerminalSession> session;
         OpenAndSayReady(session);
         WaitForSignals();
       },
       SIGTERM, SIGTERM, 0, true},
      {"SIGINT",
       [] {
         std::unique_ptr<TerminalSession> session;
         OpenAndSayReady(session);
         WaitForSignals();
       },
       SIGINT, SIGINT, 0, true},
      {"SIGHUP",
       [] {
         std::unique_ptr<TerminalSession> session;
         OpenAndSayReady(session);
         WaitForSignals();
       },
       SIGHUP, SIGHUP, 0, true},
      {"crash",
       [] {
         std::unique_ptr<TerminalSession> session;
         OpenAndSayReady(session);
         std::abort();
       },
       0, SIGABRT, 0, true},
      {"segmentation fault",
       [] {
         std::unique_ptr<TerminalSession> session;
         OpenAndSayReady(session);
         std::raise(SIGSEGV);
       },
       0, SIGSEGV, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PtyRun run = RunOnPty(c.child, [&c](pid_t pid) {
      if (c.signal != 0) kill(pid, c.signal);
    });
    if (c.endedBy != 0) {
      ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
      EXPECT_EQ(WTERMSIG(run.status), c.endedBy);
    } else {
      ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
      EXPECT_EQ(WEXITSTATUS(run.status), c.exitStatus);
    }
    const std::size_t mark = run.output.find(kReady);
    ASSERT_NE(mark, std::string::npos);
    const std::string setUp = run.output.substr(0, mark);
    EXPECT_NE(setUp.find(kAlternateOn), std::string::npos);
    EXPECT_NE(setUp.find(kMouseOn), std::string::npos);
    const std::size_t mouseOff = run.afterReady.find(kMouseOff);
    const std::size_t alternateOff = run.afterReady.find(kAlternateOff);
    EXPECT_NE(mouseOff, std::string::npos);
    EXPECT_NE(alternateOff, std::string::npos);
    EXPECT_NE(run.afterReady.find("\x1b[?25h"), std::string::npos);  // cursor shown
    const std::size_t step = run.afterReady.find(kStep);
    if (c.stepRuns) {
      EXPECT_LT(step, mouseOff) << "the step runs before the terminal is given back";
    } else {
      EXPECT_EQ(step, std::string::npos);
    }
    EXPECT_TRUE(SameModes(run.before, run.after));
  }
}

TEST(TerminalSessionTest, ModesWhileRunning) {
  const PtyRun run = RunOnPty(
      [] {
        std::unique_ptr<TerminalSession> session;
        OpenAndSayReady(session);
        termios modes{};
        tcgetattr(STDIN_FILENO, &modes);
        // Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q are keys; no echo; bytes as typed.
        const bool raw = (modes.c_lflag & (ISIG | ICANON | ECHO | IEXTEN)) == 0 &&
                         (modes.c_iflag & (IXON | ICRNL | ISTRIP)) == 0;
        session.reset();
        _exit(raw ? 0 : 1);
      },
      [](pid_t) {});
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

TEST(TerminalSessionTest, SuspendGivesBackAndTakesAgain) {
  // On this pseudo-terminal the program is alone in an orphaned process
  // group, where the stop itself is discarded: it must still give the
  // terminal back and take it again.
  const PtyRun run = RunOnPty(
      [] {
        std::unique_ptr<TerminalSession> session;
        OpenAndSayReady(session);
        for (int i = 0; i < 500 && !TerminalEvents::TakeResume(); ++i) usleep(10'000);
        Say("<resumed>");
        session.reset();
        _exit(0);
      },
      [](pid_t pid) { kill(pid, SIGTSTP); });
  ASSERT_TRUE(WIFEXITED(run.status));
  const std::string& out = run.afterReady;
  const std::size_t givenBack = out.find(kAlternateOff);
  const std::size_t takenAgain = out.find(kAlternateOn, givenBack);
  const std::size_t mouseAgain = out.find(kMouseOn, givenBack);
  const std::size_t resumed = out.find("<resumed>");
  ASSERT_NE(givenBack, std::string::npos);
  EXPECT_LT(givenBack, takenAgain);
  EXPECT_LT(takenAgain, resumed);
  EXPECT_LT(mouseAgain, resumed);
  EXPECT_NE(out.find(kAlternateOff, resumed), std::string::npos);
  EXPECT_TRUE(SameModes(run.before, run.after));
}

// Whether `pid` is reported stopped within the time; false as soon as it
// ends instead. A stop is reported when the kernel gets to it, not at once.
bool WaitStopped(pid_t pid, int timeoutMs) {
  for (int waitedMs = 0; waitedMs <= timeoutMs; waitedMs += 5) {
    int status = 0;
    const pid_t reported = waitpid(pid, &status, WUNTRACED | WNOHANG);
    if (reported == pid) return WIFSTOPPED(status);
    if (reported < 0) return false;
    usleep(5'000);
  }
  return false;
}

// Whether a SIGTSTP stops a process of a foreground job here. Under some
// tools (valgrind among them) the stop is never carried out.
bool StopSignalStops() {
  const pid_t probe = fork();
  if (probe == 0) {
    setpgid(0, 0);
    for (int i = 0; i < 1000; ++i) usleep(10'000);
    _exit(0);
  }
  setpgid(probe, probe);
  kill(probe, SIGTSTP);
  const bool stopped = WaitStopped(probe, 3000);
  kill(probe, SIGKILL);
  waitpid(probe, nullptr, 0);
  return stopped;
}

constexpr int kStopNotCarriedOut = 86;

TEST(TerminalSessionTest, StopInAForegroundJobGivesBackAndContinueTakesAgain) {
  // Here the child plays the shell: the program runs as a foreground job in
  // a process group of its own, so SIGTSTP really stops it. While stopped
  // the terminal must have the shell's modes; SIGCONT in the foreground
  // takes it again and asks for a full redraw.
  const PtyRun run = RunOnPty(
      [] {
        if (!StopSignalStops()) _exit(kStopNotCarriedOut);
        termios shell{};
        tcgetattr(STDIN_FILENO, &shell);
        int ready[2];
        if (pipe(ready) != 0) _exit(80);
        signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal over from outside the job
        const pid_t job = fork();
        if (job == 0) {
          signal(SIGTTOU, SIG_DFL);
          setpgid(0, 0);
          close(ready[0]);
          std::unique_ptr<TerminalSession> session;
          OpenAndSayReady(session);
          if (write(ready[1], "r", 1) != 1) _exit(81);
          for (int i = 0; i < 500 && !TerminalEvents::TakeResume(); ++i) usleep(10'000);
          Say("<resumed>");
          session.reset();
          _exit(0);
        }
        close(ready[1]);
        setpgid(job, job);
        tcsetpgrp(STDIN_FILENO, job);
        char mark = 0;
        if (read(ready[0], &mark, 1) != 1) _exit(82);
        kill(job, SIGTSTP);
        if (!WaitStopped(job, 10'000)) _exit(83);
        termios stopped{};
        tcgetattr(STDIN_FILENO, &stopped);
        if (!SameModes(shell, stopped)) _exit(84);
        Say("<stopped>");
        tcsetpgrp(STDIN_FILENO, job);
        kill(job, SIGCONT);
        int status = 0;
        if (waitpid(job, &status, 0) != job || !WIFEXITED(status)) _exit(85);
        _exit(WEXITSTATUS(status));
      },
      [](pid_t) {});
  ASSERT_TRUE(WIFEXITED(run.status));
  if (WEXITSTATUS(run.status) == kStopNotCarriedOut) {
    GTEST_SKIP() << "a SIGTSTP stops no process here";
  }
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  const std::string& out = run.afterReady;
  const std::size_t givenBack = out.find(kAlternateOff);
  const std::size_t stopped = out.find("<stopped>");
  const std::size_t takenAgain = out.find(kAlternateOn, stopped);
  const std::size_t mouseAgain = out.find(kMouseOn, stopped);
  const std::size_t resumed = out.find("<resumed>");
  ASSERT_NE(givenBack, std::string::npos);
  ASSERT_NE(stopped, std::string::npos);
  EXPECT_LT(givenBack, stopped);
  EXPECT_LT(takenAgain, resumed);
  EXPECT_LT(mouseAgain, resumed);
  EXPECT_NE(out.find(kAlternateOff, resumed), std::string::npos);
  EXPECT_TRUE(SameModes(run.before, run.after));
}

// What the terminal type and the locale give: the colour mode, UTF-8 or the
// terminal's line set, and mouse reporting; then one frame drawn through the
// canvas, a double frame corner and line and an Ä in yellow on blue.
TEST(TerminalSessionTest, TerminalTypeAndLocaleChooseHowCellsAreSent) {
  struct Case {
    const char* term;
    const char* locale;
    const char* chosen;  // colour mode, UTF-8, mouse
    std::vector<std::string> sent;
    std::vector<std::string> notSent;
  };
  const Case cases[] = {
      // 256 colours: the fixed palette entries, yellow 227 on blue 19.
      {"xterm-256color",
       "C.UTF-8",
       "<3 1 1>",
       {"\xE2\x95\x94\xE2\x95\x90\xC3\x84", "\x1b[38;5;227m", "\x1b[48;5;19m"},
       {"\x1b(0", "\x1b[93m", "\x1b]4;"}},
      // 8 colours: yellow made bright by bold; the terminal's line set and
      // an ASCII look-alike, no byte above 127.
      {"xterm",
       "C",
       "<1 0 1>",
       {"\x1b(0", "lq\x1b(B", "\x1b[0;1m\x1b[33m\x1b[44m", "mA"},
       {"\x1b[93m"}},
      // The Linux console: 8 colours, no xterm mouse reports.
      {"linux", "C.UTF-8", "<1 1 0>", {"\xE2\x95\x94", "\x1b[33m"}, {"\x1b[?1002h"}},
      // No colours: the blue background shown inverse, the bright one bold.
      {"vt100", "C", "<0 0 0>", {";1;7m"}, {"\x1b[33m", "\x1b[44m", "\x1b[40m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const PtyRun run = RunOnPty(
        [&c] {
          setenv("TERM", c.term, 1);
          setenv("LC_ALL", c.locale, 1);
          CallResult failure;
          std::unique_ptr<TerminalSession> session = TerminalSession::Open(true, failure);
          if (!session) _exit(91);
          Say("<" + std::to_string(static_cast<int>(session->Colours())) + " " +
              std::to_string(session->Utf8() ? 1 : 0) + " " +
              std::to_string(session->MouseReporting() ? 1 : 0) + ">");
          VideoMemory video;
          video.SetTextAttr(0x1E);
          video.Write("\xC9\xCD\x8E");
          TerminalRenderer renderer(session->Canvas());
          Say(kReady);
          renderer.Render(video);
          Say("<drawn>");
          session.reset();
          _exit(0);
        },
        [](pid_t) {});
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_NE(run.output.find(c.chosen), std::string::npos) << run.output;
    const std::string frame = run.afterReady.substr(0, run.afterReady.find("<drawn>"));
    for (const std::string& bytes : c.sent) {
      EXPECT_NE(frame.find(bytes), std::string::npos)
          << testing::PrintToString(bytes) << testing::PrintToString(frame.substr(0, 200));
    }
    for (const std::string& bytes : c.notSent) {
      EXPECT_EQ(frame.find(bytes), std::string::npos) << testing::PrintToString(bytes);
    }
    if (std::string_view(c.locale) == "C") {
      EXPECT_TRUE(std::ranges::none_of(frame, [](char b) { return (b & 0x80) != 0; }));
    }
  }
}

TEST(TerminalSessionTest, RefusesWhatIsNotATerminal) {
  const PtyRun run = RunOnPty(
      [] {
        setenv("TERM", "dumb", 1);
        CallResult failure;
        if (TerminalSession::Open(true, failure)) _exit(1);
        Say("<" + failure.Text() + ">");
        _exit(0);
      },
      [](pid_t) {});
  EXPECT_NE(run.output.find("<the terminal type \"dumb\" cannot place the cursor>"),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(SameModes(run.before, run.after));
}

}  // namespace
}  // namespace type7402
