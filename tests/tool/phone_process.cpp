/*
 * Runs the telephone program as a child process and exchanges bytes with it over its
 * pseudo-terminal. The constructor prepares the directory, forks, waits for the terminal's path on
 * the child's standard output and opens it. Send and Receive then work on that non-blocking
 * descriptor, with poll limiting each wait. A value of -1 in line means there is no open line, and
 * they do nothing.
 */
#include "phone_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as a wait without end.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

PhoneProcess::PhoneProcess(std::vector<std::string> options, const std::string& stateText,
                           bool openLine) {
  char pattern[] = "/tmp/type7402-phone-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  directory = pattern;
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // child starts.
  if (!stateText.empty()) std::ofstream(StatePath()) << stateText;
  options.insert(options.begin(), {"--state", StatePath()});

  int pipeFds[2];
  // Close-on-exec drops the child's original pipe ends at execv, while the copy dup2 makes on
  // standard output stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  std::vector<std::string> words = {TYPE7402_PHONE_PROGRAM};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // These pointers lead into words, which must not change until execv has used them.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string log = directory + "/stderr.txt";
  const pid_t parent = getpid();
  pid = fork();
  if (pid == 0) {
    // A test that dies (a crash, or its time-out) takes the telephone along.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would come; the changed parent id
    // reveals that.
    if (getppid() != parent) _exit(126);
    if (chdir(directory.c_str()) != 0) _exit(126);
    dup2(pipeFds[1], STDOUT_FILENO);
    const int errors = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(errors, STDERR_FILENO);
    close(pipeFds[0]);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process.
    _exit(127);
  }
  // With this end left open, the read below would never see end of file when the child dies.
  close(pipeFds[1]);
  // The telephone prints the slave's path once it is ready.
  std::string output;
  char c = 0;
  pollfd entry = {pipeFds[0], POLLIN, 0};
  while (poll(&entry, 1, 5000) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n') output += c;
  close(pipeFds[0]);
  slavePath = output;
  // With openLine false, Started() stays false even though the telephone runs.
  if (slavePath.empty() || !openLine) return;
  line = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// The process must be gone before its directory is removed, as its state file and log lie there.
PhoneProcess::~PhoneProcess() {
  CloseLine();
  Terminate();
  if (!directory.empty()) std::filesystem::remove_all(directory);
}

void PhoneProcess::Send(const std::vector<std::uint8_t>& bytes) {
  std::size_t sent = 0;
  while (line >= 0 && sent < bytes.size()) {
    // A write may take only part of the bytes. When the line is full, the rest waits up to a
    // second for room and is then given up.
    const ssize_t n = write(line, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else {
      pollfd entry = {line, POLLOUT, 0};
      if (poll(&entry, 1, 1000) <= 0) return;
    }
  }
}

std::vector<std::uint8_t> PhoneProcess::Receive(std::size_t count, int timeoutMs) {
  std::vector<std::uint8_t> bytes;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (line >= 0 && bytes.size() < count) {
    pollfd entry = {line, POLLIN, 0};
    if (poll(&entry, 1, MsLeft(deadline)) <= 0) break;
    std::uint8_t buffer[512];
    // Reading no more than is still wanted leaves later bytes on the line for the next call.
    const ssize_t n = read(line, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

std::vector<std::uint8_t> PhoneProcess::ReceiveFor(int ms) {
  std::vector<std::uint8_t> bytes;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (line >= 0 && MsLeft(deadline) > 0) {
    // Receive may return early with 4096 bytes, so the loop continues until the time is up.
    const auto more = Receive(4096, MsLeft(deadline));
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
  return bytes;
}

void PhoneProcess::CloseLine() {
  if (line >= 0) close(line);
  line = -1;
}

int PhoneProcess::WaitExit(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pid > 0) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      // An end by signal is reported as 128 plus its number, so SIGTERM (15) gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (MsLeft(deadline) == 0) return -1;
    usleep(10000);
  }
  return -1;
}

void PhoneProcess::Terminate() {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // A process that ignores SIGTERM for three seconds is killed, and the blocking waitpid then
  // collects it.
  if (WaitExit(3000) < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

void PhoneProcess::Signal(int signal) {
  // The check matters because kill with a pid of -1 would signal every process the user may
  // signal.
  if (pid > 0) kill(pid, signal);
}

bool PhoneProcess::Running() { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

// Can be read while the telephone runs and after it ends, until the destructor removes the
// directory.
std::string PhoneProcess::Log() const { return ReadFile(directory + "/stderr.txt"); }

std::string PhoneProcess::State() const { return ReadFile(StatePath()); }
