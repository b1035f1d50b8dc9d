/*
 * Starts a helper with fork and exec, reads its output line by line through a pipe, and ends it. A
 * pid above 0 stands for a child not yet reaped; Running and Stop set it to -1 once it is, so that
 * no signal goes to a number the system may have given to another process.
 */
#include "platform/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/time/monotonic_clock.h"

namespace type7402 {

namespace {

constexpr int kGraceMs = 2000;
constexpr int kReapPollMs = 10;

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(pid_t parent, int stdoutWrite, const char* stderrFile,
                            char* const* argv) {
  setsid();
  // The signal covers only a parent that dies after this call; the next line catches one that died
  // before it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);  // the parent is already gone
  // A signal mask and ignored signals survive exec, so the helper would otherwise inherit this
  // program's.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  const int input = open("/dev/null", O_RDONLY);
  const int errors = open(stderrFile, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (input < 0 || errors < 0) _exit(127);
  dup2(input, STDIN_FILENO);
  dup2(stdoutWrite, STDOUT_FILENO);
  dup2(errors, STDERR_FILENO);
  // Descriptors from 3 up go, or the helper would hold the parent's files open.
  close_range(3, ~0U, 0);
  // Returns only on failure. Start has already reported success by then, so the caller sees just a
  // child that ended.
  execv(argv[0], argv);
  _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid(std::exchange(other.pid, -1)),
      stdoutFd(std::move(other.stdoutFd)),
      pendingOutput(std::move(other.pendingOutput)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Stop();
    pid = std::exchange(other.pid, -1);
    stdoutFd = std::move(other.stdoutFd);
    pendingOutput = std::move(other.pendingOutput);
  }
  return *this;
}

ChildProcess::~ChildProcess() { Stop(); }

std::optional<ChildProcess> ChildProcess::Start(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                const std::string& stderrFile,
                                                CallResult& failure) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // Built before the fork, as the child may not allocate. The pointers reach into words, which
  // must not change until exec.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    failure = CallResult::Failed(errno, {}, "cannot create a pipe");
    return std::nullopt;
  }
  UniqueFd readEnd(pipeFds[0]);
  UniqueFd writeEnd(pipeFds[1]);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    failure = CallResult::Failed(errno, {}, "cannot start " + program);
    return std::nullopt;
  }
  if (child == 0) ExecChild(parent, writeEnd.Get(), stderrFile.c_str(), argv.data());
  // While the parent held this end too, ReadLine would never see the end of the output.
  writeEnd.Reset();
  ChildProcess process;
  process.pid = child;
  process.stdoutFd = std::move(readEnd);
  return process;
}

// The deadline covers the whole call, so output that trickles in does not extend it. Bytes after
// the newline wait for the next call: "a\nb" gives "a" and keeps "b". An unfinished line is also
// kept on a time-out.
bool ChildProcess::ReadLine(int timeoutMs, std::string& line) {
  constexpr std::int64_t kNsPerMs = 1'000'000;
  const auto deadlineNs =
      static_cast<std::int64_t>(MonotonicClock::NowNs()) + std::int64_t{timeoutMs} * kNsPerMs;
  while (stdoutFd.Valid()) {
    const std::size_t end = pendingOutput.find('\n');
    if (end != std::string::npos) {
      line = pendingOutput.substr(0, end);
      pendingOutput.erase(0, end + 1);
      return true;
    }
    const std::int64_t left =
        (deadlineNs - static_cast<std::int64_t>(MonotonicClock::NowNs())) / kNsPerMs;
    if (left <= 0) return false;
    pollfd entry = {stdoutFd.Get(), POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[256];
    const ssize_t n = read(stdoutFd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // the child closed its stdout or ended
    pendingOutput.append(buffer, static_cast<std::size_t>(n));
  }
  return false;
}

bool ChildProcess::Running() {
  if (pid <= 0) return false;
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) {
    pid = -1;
    return false;
  }
  return true;
}

// Polls up to 200 times (2000 / 10) for the child to end after SIGTERM. Any nonzero result ends
// the wait, an error included, as there is then nothing left to reap.
void ChildProcess::Stop() {
  stdoutFd.Reset();
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  for (int waitedMs = 0; waitedMs < kGraceMs; waitedMs += kReapPollMs) {
    if (waitpid(pid, &status, WNOHANG) != 0) {
      pid = -1;
      return;
    }
    usleep(kReapPollMs * 1000);
  }
  kill(pid, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this wait needs no time limit.
  waitpid(pid, &status, 0);
  pid = -1;
}

}  // namespace type7402
