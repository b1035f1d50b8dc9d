#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/base/call_result.h"
#include "platform/base/unique_fd.h"
#include "platform/files/regular_file.h"

namespace type7402 {

// A text file read one line at a time, never holding more of a line than
// the caller's limit: a file of one endless line costs no memory. Only a
// regular file is read, and opening never blocks (a FIFO without a writer,
// a device), so no kind of file can hang the program.
class LineReader {
 public:
  enum class Next { kLine, kEnd, kTooLong, kFailed };

  // Why it could not be had, or Ok. A file that is not regular is refused
  // with its kind ("a FIFO, not a regular file"); a directory is EISDIR.
  CallResult Open(const std::string& path);
  // The next line without its end ("\n", "\r\n"), or kEnd after the last.
  // A line longer than `limit` bytes is kTooLong as soon as that is seen,
  // and nothing more is read.
  Next ReadLine(std::string& line, std::size_t limit);
  // Why the last ReadLine gave kFailed.
  const CallResult& Failure() const { return failure; }

 private:
  // False at the end of the file or on a failure.
  bool Fill();

  UniqueFd fd;
  std::string path;
  CallResult failure;
  std::array<char, 4096> buffer{};
  std::size_t from = 0;  // the next unread byte of `buffer`
  std::size_t to = 0;    // the end of what `buffer` holds
};

}  // namespace type7402
