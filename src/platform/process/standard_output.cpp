#include "platform/process/standard_output.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/base/unique_fd.h"

namespace type7402 {
namespace {

int& FirstError() {
  static int error = 0;
  return error;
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
  std::size_t sent = 0;
  while (error == 0 && sent < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + sent, text.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      error = errno;
    }
  }
}

int StandardOutputError() { return FirstError(); }

}  // namespace type7402
