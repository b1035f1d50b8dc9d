#pragma once

#include <memory>
#include <string>

#include "platform/base/call_result.h"
#include "platform/screen/terminal_renderer.h"
#include "platform/wait_source.h"

namespace type7402 {

class CursesCanvas;

// The terminal for the length of the run. Open takes it: the locale for
// wide output, the terminal modes (raw, without ISIG and IXON, so Ctrl-C,
// Ctrl-Z, Ctrl-S and Ctrl-Q are keys), the curses screen on the alternate
// screen, the colour pairs, on an xterm Alt sending ESC (metaSendsEscape),
// and mouse reporting (button events, SGR form) when wanted and the terminal
// can do it. Destruction gives everything back in reverse: the xterm's own
// metaSendsEscape, mouse reporting off, cursor shown, attributes reset,
// alternate screen left, the terminal modes as they were.
//
// The same undo runs, using only async-signal-safe calls, when SIGINT,
// SIGTERM, SIGHUP or SIGQUIT arrive from outside (then the program ends with
// that signal), on a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT:
// the signal is raised again after), and on SIGTSTP, which stops the program
// with the terminal given back; SIGCONT takes it again and the next frame is
// drawn in full. std::exit also gives it back. Before the terminal in the
// signal path, the emergency steps run: the serial driver registers one to
// put its devices back and release their locks.
//
// Only one session exists at a time.
class TerminalSession {
 public:
  // Runs in a signal handler: only async-signal-safe calls (tcsetattr,
  // tcflush, close, flock, write), no allocation, no locks.
  using EmergencyStep = void (*)(void* context);
  static constexpr int kMaxEmergencySteps = 8;
  // False when all places are taken.
  static bool AddEmergencyStep(EmergencyStep step, void* context);
  static void RemoveEmergencyStep(EmergencyStep step, void* context);

  // Nothing, with `failure` saying why (its Text() one line), when standard
  // input and output are not a terminal, the terminal type is unknown or
  // its settings cannot be read or set; whatever was taken by then is given
  // back first.
  static std::unique_ptr<TerminalSession> Open(bool mouseWanted, CallResult& failure);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  int InputFd() const;
  // Ready when a resize or a resume came: the wait then returns, so that the
  // next frame takes it however late in the frame the signal arrived.
  class SignalWake final : public WaitSource {
   public:
    WaitInterest Interest() const override;
    void OnReady(bool readable, bool writable) override;
  };
  WaitSource& Signals() { return signalWake; }
  // Mouse reporting is on: the terminal can report it and it was wanted.
  bool MouseReporting() const { return mouseReporting; }
  // The locale's character set is UTF-8 (input decoded as UTF-8, output in
  // Unicode); otherwise ASCII look-alikes and the terminal's line set.
  bool Utf8() const { return utf8; }
  ColourMode Colours() const { return colours; }
  // False on a terminal without colours: the program runs in monochrome.
  bool HasColours() const { return colours != ColourMode::kMonochrome; }
  // The screen to render the video memory on.
  TerminalCanvas& Canvas();

  // Ctrl-Z: suspends exactly as SIGTSTP from outside does.
  static void Suspend();
  // The terminal has at least 80 x 25 cells (true when its size is unknown).
  static bool ScreenFits();

 private:
  TerminalSession() = default;

  std::unique_ptr<CursesCanvas> canvas;
  SignalWake signalWake;
  bool mouseReporting = false;
  bool utf8 = false;
  bool hasTitle = false;
  bool altSendsEscape = false;  // metaSendsEscape set on an xterm
  ColourMode colours = ColourMode::kMonochrome;
};

}  // namespace type7402
