#pragma once

namespace type7402 {

// What happened to the terminal between two frames: a size change, a resume
// after the terminal was given back or the program was stopped, a redraw
// asked for with Ctrl-L, and whether the terminal is the shell's just now.
// The signal path sets them and the canvas takes them at the next frame, so
// they live in static storage (a signal handler reaches nothing else) and
// every call here is async-signal-safe.
class TerminalEvents {
 public:
  static void MarkResize();
  static void MarkResume();
  // Ctrl-L: the next frame draws the whole terminal again.
  static void RequestRedraw();
  // True while the terminal is the shell's (suspended, or continued in the
  // background): nothing may be written to it then.
  static void SetGivenBack(bool given);
  static bool GivenBack();

  // Each is true once per event, and clears it.
  static bool TakeResize();
  static bool TakeResume();
  static bool TakeRedraw();
  // A resize, a resume or a redraw waits to be taken: the frame looks once,
  // and takes each only then.
  static bool AnyPending();
  // A fresh session: nothing waits, the terminal is the program's.
  static void Clear();
};

}  // namespace type7402
