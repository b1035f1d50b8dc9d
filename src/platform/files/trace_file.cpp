#include "platform/files/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/regular_file.h"
#include "platform/time/monotonic_clock.h"

namespace type7402 {
namespace {

constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
// Text is written once the oldest of it is this old, or once this much has
// gathered.
constexpr std::uint64_t kWriteAfterNs = kNsPerSecond;
constexpr std::size_t kWriteAtBytes = 64 * 1024;
constexpr mode_t kTraceMode = 0600;

UniqueFd CreateNew(const std::string& path) {
  return UniqueFd(open(
      path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, kTraceMode));
}

// A new file at `path`, replacing a regular file there; none with `failure`.
UniqueFd CreateTraceFile(const std::string& path, CallResult& failure) {
  UniqueFd fd = CreateNew(path);
  if (!fd.Valid() && errno == EEXIST) {
    struct stat existing {};
    if (lstat(path.c_str(), &existing) != 0) {
      failure = CallResult::Failed(errno, path);
      return {};
    }
    if (S_ISLNK(existing.st_mode)) {
      failure = CallResult::Refused("is a symbolic link, not followed", path);
      return {};
    }
    if (!S_ISREG(existing.st_mode)) {
      failure = CallResult::Refused(FileKindName(existing.st_mode) + ", not a regular file", path);
      return {};
    }
    // A new file rather than the old one truncated, so no earlier mode,
    // owner or other link of it carries over to the trace.
    if (unlink(path.c_str()) != 0) {
      failure = CallResult::Failed(errno, path);
      return {};
    }
    fd = CreateNew(path);
  }
  if (!fd.Valid()) {
    failure = CallResult::Failed(errno, path);
    return {};
  }
  // The mode is 0600 whatever the umask.
  [[maybe_unused]] const int moded = fchmod(fd.Get(), kTraceMode);
  return fd;
}

}  // namespace

std::unique_ptr<TraceFile> TraceFile::Create(WaitSources& waits, const std::string& path,
                                             CallResult& failure) {
  failure = {};
  UniqueFd fd = CreateTraceFile(path, failure);
  if (!fd.Valid()) return nullptr;
  UniqueFd timerFd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  if (!timerFd.Valid()) {
    failure = CallResult::Failed(errno, path);
    return nullptr;
  }
  return std::unique_ptr<TraceFile>(new TraceFile(waits, path, std::move(fd), std::move(timerFd)));
}

TraceFile::TraceFile(WaitSources& waits, std::string givenPath, UniqueFd givenFd,
                     UniqueFd givenTimerFd)
    : path(std::move(givenPath)),
      fd(std::move(givenFd)),
      timerFd(std::move(givenTimerFd)),
      registration(waits, this) {}

// The descriptors close as the members go.
TraceFile::~TraceFile() { Flush(); }

void TraceFile::Append(std::string_view text) {
  if (!fd.Valid()) return;
  const std::uint64_t now = MonotonicClock::NowNs();
  if (kept.empty()) {
    keptSinceNs = now;
    ArmTimer();
  }
  kept += text;
  if (now - keptSinceNs >= kWriteAfterNs || kept.size() >= kWriteAtBytes) Flush();
}

void TraceFile::Flush() {
  std::size_t done = 0;
  while (fd.Valid() && done < kept.size()) {
    const ssize_t wrote = write(fd.Get(), kept.data() + done, kept.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // Only whole lines stay in the file: a line the failure cut is taken
      // back off.
      const std::size_t lineEnd = kept.rfind('\n', done == 0 ? 0 : done - 1);
      const std::size_t whole = done == 0 || lineEnd == std::string::npos ? 0 : lineEnd + 1;
      if (whole != done) {
        [[maybe_unused]] const int cut = ftruncate(fd.Get(), static_cast<off_t>(fileSize + whole));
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
  while (read(timerFd.Get(), &expirations, sizeof expirations) < 0 && errno == EINTR) {
  }
  timerArmed = false;
  Flush();
}

void TraceFile::ArmTimer() {
  const itimerspec due{.it_interval = {}, .it_value = {.tv_sec = 1, .tv_nsec = 0}};
  timerArmed = timerfd_settime(timerFd.Get(), 0, &due, nullptr) == 0;
}

void TraceFile::Stop(int error) {
  failure = CallResult::Failed(error, path);
  fd.Reset();
}

}  // namespace type7402
