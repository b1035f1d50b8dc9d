#include "platform/process/worker_processes.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>

#include "platform/wait_source.h"

namespace type7402 {
namespace {

constexpr int kSignalStatusBase = 128;
constexpr int kStartFailedStatus = 126;

// The workers' process group, 0 while there is none.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): a signal
// handler can reach only static storage.
std::atomic<int> workerGroup{0};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

int ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalStatusBase + WTERMSIG(status);
  return kStartFailedStatus;
}

}  // namespace

void WorkerChannel::Send(std::string_view line) {
  std::string text(line);
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  text.push_back('\n');
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

WorkerProcesses::~WorkerProcesses() {
  for (Worker& worker : workers) {
    if (worker.ended) continue;
    kill(worker.pid, SIGKILL);
    waitpid(worker.pid, nullptr, 0);
  }
  workerGroup.store(0);
}

CallResult WorkerProcesses::Start(const Body& body) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return CallResult::Failed(errno);
  UniqueFd readEnd(fds[0]);
  UniqueFd writeEnd(fds[1]);
  // Nothing buffered may be written twice, by the parent and by the child.
  std::fflush(nullptr);
  const pid_t parent = getpid();
  const int group = workerGroup.load();
  const pid_t pid = fork();
  if (pid < 0) return CallResult::Failed(errno);
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(kSignalStatusBase + SIGTERM);
    setpgid(0, group);
    // A parent that stopped reading must not end the child before it has
    // ended its exchange.
    signal(SIGPIPE, SIG_IGN);
    readEnd.Reset();
    for (Worker& worker : workers) worker.fd.Reset();
    // The parent's wait sources (its trace file's timer) stay the parent's:
    // the child's waits neither watch nor serve them.
    parentWaits.Clear();
    WorkerChannel channel(writeEnd.Get());
    const int status = body(channel);
    writeEnd.Reset();
    _exit(status);
  }
  // Both sides set the group, so it holds whichever runs first.
  setpgid(pid, group);
  if (group == 0) workerGroup.store(pid);
  writeEnd.Reset();
  workers.push_back(Worker{pid, std::move(readEnd), false, {}});
  return {};
}

bool WorkerProcesses::AllEnded() const {
  for (const Worker& worker : workers) {
    if (!worker.ended) return false;
  }
  return true;
}

std::vector<WorkerProcesses::Event> WorkerProcesses::Wait(int timeoutMs) {
  std::vector<Event> events;
  std::vector<pollfd> entries;
  std::vector<std::size_t> owners;
  for (std::size_t i = 0; i < workers.size(); ++i) {
    if (workers[i].ended) continue;
    entries.push_back(pollfd{workers[i].fd.Get(), POLLIN, 0});
    owners.push_back(i);
  }
  if (entries.empty() || poll(entries.data(), entries.size(), timeoutMs) <= 0) return events;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (entries[e].revents == 0) continue;
    Worker& worker = workers[owners[e]];
    std::array<char, 4096> buffer{};
    const ssize_t n = read(worker.fd.Get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      worker.pending.append(buffer.data(), static_cast<std::size_t>(n));
      for (std::size_t end; (end = worker.pending.find('\n')) != std::string::npos;) {
        events.push_back(Event{owners[e], false, worker.pending.substr(0, end), 0});
        worker.pending.erase(0, end + 1);
      }
      continue;
    }
    // The line closes when the child ends.
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker.fd.Reset();
    worker.ended = true;
    events.push_back(Event{owners[e], true, {}, ExitStatus(status)});
  }
  return events;
}

void WorkerProcesses::Signal(int number) {
  for (const Worker& worker : workers) {
    if (!worker.ended) kill(worker.pid, number);
  }
}

std::uint64_t WorkerProcesses::OpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return UINT64_MAX;
  }
  return limit.rlim_cur;
}

void WorkerProcesses::EndAllAtOnce() {
  const int group = workerGroup.load();
  if (group <= 0) return;
  kill(-group, SIGTERM);
  kill(-group, SIGHUP);
}

}  // namespace type7402
