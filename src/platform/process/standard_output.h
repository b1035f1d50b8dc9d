#pragma once

#include <string_view>

namespace type7402 {

// Standard output as the commands use it: written straight to the
// descriptor, and the first failure kept, so that a command whose output
// was lost (a full disk, a closed pipe, stdout closed) ends saying so rather
// than with status 0.

// Run first: a standard descriptor (0, 1, 2) that is closed is taken by
// /dev/null opened read-only, so that no file or device opened later gets
// its number (and the telephone's line its output), and writes to it still
// fail.
void HoldClosedStandardStreams();

// Writes all of `text`; once a write failed nothing more is tried.
void WriteStandardOutput(std::string_view text);

// The errno of the first failed write; 0 while none failed.
int StandardOutputError();

// Writes all of `text` to standard error at once. A failure there has
// nowhere to be told, so it is not kept.
void WriteStandardError(std::string_view text);

}  // namespace type7402
