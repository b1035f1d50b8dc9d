/*
 * Runs a terminal session in a forked child on its own pseudo-terminal and checks, from the
 * parent, what the child wrote and which terminal modes it left behind. The child reports through
 * marks in its output and through its exit status, because a failed expectation inside it would
 * not reach the parent's test result. RunOnPty records the modes, forks, collects output until the
 * child ends, and records the modes again. The ready mark splits that output into set-up and what
 * follows, and it triggers the callback that may send a signal.
 */
#include "platform/terminal_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

namespace type7402 {
namespace {

constexpr std::string_view kAlternateOn = "\x1b[?1049h";
constexpr std::string_view kAlternateOff = "\x1b[?1049l";
// The tests search for both mouse sequences as one string, so the session has to write them back
// to back in this order; switching off runs in reverse.
constexpr std::string_view kMouseOn = "\x1b[?1002h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1002l";
constexpr std::string_view kReady = "<ready>";
constexpr std::string_view kStep = "<step>";

// Plain write and _exit are used because the emergency step calls this while a signal is ending
// the process, where buffered output could deadlock or be lost.
void Say(std::string_view text) {
  if (write(STDOUT_FILENO, text.data(), text.size()) < 0) _exit(90);
}

void EmergencyStep(void*) { Say(kStep); }

// What the program did with its terminal: a child process on a fresh
// pseudo-terminal, which the test drives from the other side.
struct PtyRun {
  std::string output;
  std::string afterReady;  // output from the ready mark on
  // The raw value from waitpid, to be read with the WIF macros and not compared with an exit code
  // directly.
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
  // Taken before the fork, so the child cannot have changed the modes yet.
  tcgetattr(slave, &run.before);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    // Only a session leader without a controlling terminal can acquire one, so this has to come
    // before TIOCSCTTY.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(slave);
    // The cases that end in SIGABRT or SIGSEGV would otherwise be able to leave core files.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Fixed values keep the result independent of the caller's environment. They are set before
    // child() runs, so a test can still override them.
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    child();
    // Without this the child would return into the test runner and carry on with the remaining
    // tests.
    _exit(0);
  }
  bool readySeen = false;
  bool exited = false;
  // Output is read while the child is alive, since a child that fills the terminal's buffer would
  // block in write and never end.
  while (!exited) {
    pollfd ready{master, POLLIN, 0};
    // The 20 ms limit lets the loop reach waitpid even when the child is silent.
    if (poll(&ready, 1, 20) > 0) {
      char buffer[4096];
      const ssize_t count = read(master, buffer, sizeof buffer);
      if (count > 0) run.output.append(buffer, static_cast<std::size_t>(count));
    }
    // The search covers all output so far, so a mark split over two reads is still found. The flag
    // makes the callback run once.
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
  // The parent has kept its own slave descriptor open, so the modes can still be read after the
  // child is gone; this must precede the close.
  tcgetattr(slave, &run.after);
  close(master);
  close(slave);
  const std::size_t mark = run.output.find(kReady);
  if (mark != std::string::npos) run.afterReady = run.output.substr(mark);
  return run;
}

void OpenAndSayReady(std::unique_ptr<TerminalSession>& session) {
  std::string error;
  session = TerminalSession::Open(true, error);
  if (!session) _exit(91);
  if (!session->MouseReporting() || !session->Utf8() || !session->HasColours()) _exit(92);
  // Registered before the mark is written, because the parent may send its signal as soon as it
  // sees the mark.
  TerminalSession::AddEmergencyStep(EmergencyStep, nullptr);
  Say(kReady);
}

void WaitForSignals() {
  // At most about five seconds. If the signal does not end the process, status 93 shows up as a
  // normal exit and fails the signal check.
  for (int i = 0; i < 500; ++i) usleep(10'000);
  _exit(93);
}

// Compares the four flag words; control characters and line speeds are left out.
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
         // std::exit does not destroy local objects, so the session's destructor does not run here
         // and the terminal has to be given back by something that runs during exit.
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
    // The process must really die from the signal: cleaning up and then exiting normally would
    // hide the cause from a parent shell.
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
      // A missing step is npos, the largest value, so this comparison fails for it too.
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
        // The modes were read above while the session was open; closing it first would show the
        // restored ones.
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
        for (int i = 0; i < 500 && !TerminalSession::TakeResume(); ++i) usleep(10'000);
        Say("<resumed>");
        session.reset();
        _exit(0);
      },
      [](pid_t pid) { kill(pid, SIGTSTP); });
  ASSERT_TRUE(WIFEXITED(run.status));
  const std::string& out = run.afterReady;
  const std::size_t givenBack = out.find(kAlternateOff);
  // Searching from the give-back onwards finds the second switch to the alternate screen; the
  // first one came before the ready mark.
  const std::size_t takenAgain = out.find(kAlternateOn, givenBack);
  const std::size_t mouseAgain = out.find(kMouseOn, givenBack);
  const std::size_t resumed = out.find("<resumed>");
  ASSERT_NE(givenBack, std::string::npos);
  EXPECT_LT(givenBack, takenAgain);
  EXPECT_LT(takenAgain, resumed);
  EXPECT_LT(mouseAgain, resumed);
  // Ending the session after the resume has to give the terminal back a second time.
  EXPECT_NE(out.find(kAlternateOff, resumed), std::string::npos);
  EXPECT_TRUE(SameModes(run.before, run.after));
}

TEST(TerminalSessionTest, RefusesWhatIsNotATerminal) {
  const PtyRun run = RunOnPty(
      [] {
        setenv("TERM", "dumb", 1);
        std::string error;
        if (TerminalSession::Open(true, error)) _exit(1);
        // The angle brackets make the check match the whole message and not just a part of it. No
        // ready mark is written in this test, so the parent looks in the full output.
        Say("<" + error + ">");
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
