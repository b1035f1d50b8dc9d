#include "platform/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_text.h"

namespace type7402 {
namespace {

constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
// Text is written once the oldest of it is this old, or once this much has
// gathered.
constexpr std::uint64_t kWriteAfterNs = kNsPerSecond;
constexpr std::size_t kWriteAtBytes = 64 * 1024;
constexpr mode_t kTraceMode = 0600;

std::uint64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * kNsPerSecond +
         static_cast<std::uint64_t>(now.tv_nsec);
}

int CreateNew(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC,
              kTraceMode);
}

// A new file at `path`, replacing a regular file there; -1 with `reason`.
int CreateTraceFile(const std::string& path, std::string& reason) {
  int fd = CreateNew(path);
  if (fd < 0 && errno == EEXIST) {
    struct stat existing {};
    if (lstat(path.c_str(), &existing) != 0) {
      reason = path + ": " + ErrorText(errno);
      return -1;
    }
    if (S_ISLNK(existing.st_mode)) {
      reason = path + ": is a symbolic link, not followed";
      return -1;
    }
    if (!S_ISREG(existing.st_mode)) {
      reason = path + ": not a regular file";
      return -1;
    }
    // A new file rather than the old one truncated, so no earlier mode,
    // owner or other link of it carries over to the trace.
    if (unlink(path.c_str()) != 0) {
      reason = path + ": " + ErrorText(errno);
      return -1;
    }
    fd = CreateNew(path);
  }
  if (fd < 0) {
    reason = path + ": " + ErrorText(errno);
    return -1;
  }
  // The mode is 0600 whatever the umask.
  [[maybe_unused]] const int moded = fchmod(fd, kTraceMode);
  return fd;
}

}  // namespace

std::unique_ptr<TraceFile> TraceFile::Create(const std::string& path, std::string& reason) {
  const int fd = CreateTraceFile(path, reason);
  if (fd < 0) return nullptr;
  const int timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timerFd < 0) {
    reason = path + ": " + ErrorText(errno);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TraceFile>(new TraceFile(path, fd, timerFd));
}

TraceFile::TraceFile(std::string givenPath, int givenFd, int givenTimerFd)
    : path(std::move(givenPath)), fd(givenFd), timerFd(givenTimerFd) {}

TraceFile::~TraceFile() {
  Flush();
  if (fd >= 0) close(fd);
  close(timerFd);
}

void TraceFile::Append(std::string_view text) {
  if (fd < 0) return;
  const std::uint64_t now = NowNs();
  if (kept.empty()) {
    keptSinceNs = now;
    ArmTimer();
  }
  kept += text;
  if (now - keptSinceNs >= kWriteAfterNs || kept.size() >= kWriteAtBytes) Flush();
}

void TraceFile::Flush() {
  std::size_t done = 0;
  while (fd >= 0 && done < kept.size()) {
    const ssize_t wrote = write(fd, kept.data() + done, kept.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // Only whole lines stay in the file: a line the failure cut is taken
      // back off.
      const std::size_t lineEnd = kept.rfind('\n', done == 0 ? 0 : done - 1);
      const std::size_t whole = done == 0 || lineEnd == std::string::npos ? 0 : lineEnd + 1;
      if (whole != done) {
        [[maybe_unused]] const int cut = ftruncate(fd, static_cast<off_t>(fileSize + whole));
      }
      Stop(error);
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  fileSize += done;
  kept.clear();
}

void TraceFile::OnReady(bool /*readable*/, bool /*writable*/) {
  std::uint64_t expirations = 0;
  while (read(timerFd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
  }
  timerArmed = false;
  Flush();
}

void TraceFile::ArmTimer() {
  const itimerspec due{.it_interval = {}, .it_value = {.tv_sec = 1, .tv_nsec = 0}};
  timerArmed = timerfd_settime(timerFd, 0, &due, nullptr) == 0;
}

void TraceFile::Stop(int error) {
  failure = path + ": " + ErrorText(error);
  close(fd);
  fd = -1;
}

}  // namespace type7402
