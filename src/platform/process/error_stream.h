#pragma once

#include <string_view>

namespace type7402 {

// Standard error as the command-line commands use it.

// True when standard error is a terminal (progress is shown only then).
bool ErrorStreamIsTerminal();
// The terminal's width in columns; 80 when it does not say.
int ErrorStreamColumns();
// Its height in rows; 24 when it does not say.
int ErrorStreamRows();
// Writes all of `text` unbuffered. Async-signal-safe.
void WriteErrorStream(std::string_view text);

}  // namespace type7402
