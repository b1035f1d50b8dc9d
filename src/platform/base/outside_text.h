#pragma once

#include <string>
#include <string_view>

namespace type7402 {

// Text that came from outside the program (a file name, a device path, a
// process name, a user or group name) as it may be written to a terminal:
// every control character (C0, DEL, the C1 range U+0080..U+009F) and
// every byte that is not part of valid UTF-8 is shown as an escape ("\e",
// "\n", "\x9b", ...), so no such text can move the cursor, retitle the
// window or split a line. Printable text, UTF-8 included, stays as it is,
// and so does a backslash, so escaping escaped text changes nothing.
std::string Escaped(std::string_view outside);
// Text of whole lines, each ending in '\n', with every line escaped and
// its line end kept.
std::string EscapedLines(std::string_view lines);

}  // namespace type7402
