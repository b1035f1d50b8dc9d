#include "platform/process/standard_output.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/base/unique_fd.h"

namespace type7402 {
namespace {

// Standard output is the process's one descriptor 1, so what became of it
// is kept per process too: every command writing to it shares the one record.
int& FirstError() {
  static int error = 0;
  return error;
}

// Writes all of `text` to `fd`: 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

void HoldClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number, which is this one; it then
    // stays open as the stream.
    UniqueFd held(open("/dev/null", O_RDONLY | O_NOCTTY));
    if (held.Get() == fd) {
      held.Release();
    } else if (held.Valid()) {
      dup2(held.Get(), fd);
    }
  }
}

void WriteStandardOutput(std::string_view text) {
  int& error = FirstError();
  if (error == 0) error = WriteAll(STDOUT_FILENO, text);
}

int StandardOutputError() { return FirstError(); }

void WriteStandardError(std::string_view text) { WriteAll(STDERR_FILENO, text); }

}  // namespace type7402
