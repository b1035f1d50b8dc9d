#pragma once

#include <string>

#include "platform/base/call_result.h"
#include "platform/base/unique_fd.h"

namespace type7402 {

// Regular files opened so that no kind of file can hang the program: the
// open never blocks (a FIFO without a writer, a device), and anything but a
// regular file is refused.

// Opens `path` for reading into `fd`: Ok, or why it could not be had. A
// file that is not regular is refused with its kind ("a FIFO, not a regular
// file", counted as EACCES); a directory is EISDIR.
CallResult OpenRegularFile(const std::string& path, UniqueFd& fd);

// Every byte of a regular file, read to its end (a /proc or /sys file, which
// tells no size, included), or why it could not be had; `content` holds
// nothing on a failure.
struct WholeFile {
  std::string content;
  CallResult failure;
};
WholeFile ReadWholeFile(const std::string& path);

// "a FIFO", "a character device", ... for the file type bits of a mode.
std::string FileKindName(unsigned mode);

}  // namespace type7402
