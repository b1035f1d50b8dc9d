/*
 * Holds three flags that stay set until a take clears them, and one lasting state, givenBack, that
 * no take touches.
 */
#include "platform/terminal/terminal_events.h"

#include <csignal>

namespace type7402 {
namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): set from
// signal handlers, which can reach only static storage.
volatile std::sig_atomic_t givenBack = 0;
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t resumePending = 0;
volatile std::sig_atomic_t redrawPending = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

bool Take(volatile std::sig_atomic_t& flag) {
  if (!flag) return false;
  // Cleared before the caller acts, so a signal during that work sets it again; three resizes
  // before one take give a single true.
  flag = 0;
  return true;
}

}  // namespace

void TerminalEvents::MarkResize() { resizePending = 1; }

void TerminalEvents::MarkResume() { resumePending = 1; }

void TerminalEvents::RequestRedraw() { redrawPending = 1; }

// GiveBackNow sets this before it writes, so a signal arriving midway does not send the give-back
// bytes twice.
void TerminalEvents::SetGivenBack(bool given) { givenBack = given ? 1 : 0; }

bool TerminalEvents::GivenBack() { return givenBack != 0; }

bool TerminalEvents::TakeResize() { return Take(resizePending); }

bool TerminalEvents::TakeResume() { return Take(resumePending); }

bool TerminalEvents::TakeRedraw() { return Take(redrawPending); }

bool TerminalEvents::AnyPending() {
  return resizePending != 0 || resumePending != 0 || redrawPending != 0;
}

// Drops waiting events too, so Open marks its first resize only after this call.
void TerminalEvents::Clear() {
  givenBack = 0;
  resizePending = 0;
  resumePending = 0;
  redrawPending = 0;
}

}  // namespace type7402
