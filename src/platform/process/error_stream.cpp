/*
 * Asks the terminal on standard error for its size, with fixed defaults to fall back on, and
 * writes text straight to that descriptor.
 */
#include "platform/process/error_stream.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace type7402 {
namespace {

constexpr int kDefaultColumns = 80;
constexpr int kDefaultRows = 24;

}  // namespace

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int ErrorStreamColumns() {
  winsize size{};
  // The call may succeed and still report 0 columns, which would be useless as a width.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
  return size.ws_col;
}

int ErrorStreamRows() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return kDefaultRows;
  return size.ws_row;
}

void WriteErrorStream(std::string_view text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    // A short write continues from where it stopped.
    const ssize_t n = write(STDERR_FILENO, text.data() + sent, text.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

}  // namespace type7402
