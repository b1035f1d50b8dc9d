#pragma once

#include <string>

namespace type7402::vphone {

// After `ms` milliseconds the telephone goes away as an unplugged adapter
// does, whatever it is doing: the note "hung up" on stderr, the link path
// (when not empty) removed, and the process ended at once, which closes the
// pseudo-terminal's master, so the program's line hangs up and its device
// node disappears. Only the first call starts the timer.
void StartHangUpTimer(int ms, const std::string& linkPath);

}  // namespace type7402::vphone
