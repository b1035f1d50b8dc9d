#include "platform/files/line_reader.h"

#include <unistd.h>

#include <cerrno>

namespace type7402 {

CallResult LineReader::Open(const std::string& givenPath) {
  path = givenPath;
  from = to = 0;
  return OpenRegularFile(path, fd);
}

bool LineReader::Fill() {
  while (fd.Valid()) {
    const ssize_t n = read(fd.Get(), buffer.data(), buffer.size());
    if (n > 0) {
      from = 0;
      to = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) return false;
    if (errno != EINTR) {
      failure = CallResult::Failed(errno, path);
      return false;
    }
  }
  return false;
}

LineReader::Next LineReader::ReadLine(std::string& line, std::size_t limit) {
  line.clear();
  bool any = false;
  for (;;) {
    if (from == to && !Fill()) break;
    any = true;
    const char* const start = buffer.data() + from;
    const std::size_t count = to - from;
    std::size_t end = 0;
    while (end < count && start[end] != '\n') ++end;
    // One byte more than the limit may be the "\r" of a "\r\n".
    if (line.size() + end > limit + 1) {
      fd.Reset();
      return Next::kTooLong;
    }
    line.append(start, end);
    from += end;
    if (from < to) {
      ++from;  // the "\n"
      break;
    }
  }
  if (!failure.Ok()) return Next::kFailed;
  if (!any) return Next::kEnd;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > limit) {
    fd.Reset();
    return Next::kTooLong;
  }
  return Next::kLine;
}

}  // namespace type7402
