#include "shell/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace type7402 {
namespace {

struct Ended {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  std::array<char, 4096> buffer{};
  for (ssize_t count; (count = read(fd, buffer.data(), buffer.size())) > 0;) {
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  return text;
}

// RunProgram in a child process, its standard output and error captured.
Ended RunInChild(std::vector<std::string> parameters) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  // What the test runner still holds in its buffers would otherwise be
  // written again by the child, into the captured output.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv = {const_cast<char*>("type7402")};
    for (std::string& parameter : parameters) argv.push_back(parameter.data());
    argv.push_back(nullptr);
    const int status =
        RunProgram(static_cast<int>(argv.size() - 1), argv.data(), ProgramInfo{"1.2.3", {}});
    std::fflush(stdout);
    _exit(status);
  }
  close(out[1]);
  close(err[1]);
  Ended ended;
  ended.out = ReadAll(out[0]);
  ended.err = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  waitpid(pid, &ended.status, 0);
  return ended;
}

TEST(RunProgramTest, HelpVersionAndRefusalsEndBeforeTheTerminal) {
  struct Case {
    std::vector<std::string> parameters;
    int exitStatus;
    std::string outStart;
    std::string err;
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: type7402 ", ""},
      {{"/M", "--version"}, 0, "type7402 1.2.3\n", ""},
      {{"--bogus"}, 2, "", "type7402: unknown option --bogus (try --help)\n"},
      {{"/com1", "--com1"}, 2, "", "type7402: --com1 needs a device (try --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters.back());
    const Ended ended = RunInChild(c.parameters);
    ASSERT_TRUE(WIFEXITED(ended.status));
    EXPECT_EQ(WEXITSTATUS(ended.status), c.exitStatus);
    EXPECT_TRUE(ended.out.starts_with(c.outStart)) << ended.out;
    if (c.outStart.empty()) {
      EXPECT_EQ(ended.out, "");  // nothing sent to the screen
    }
    EXPECT_EQ(ended.err, c.err);
  }
}

// In a child process, so that neither the signal setting nor the limit
// stays with the test binary: once the program has started, a write past
// the file-size limit fails with EFBIG instead of killing the process.
TEST(RunProgramTest, FileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
  std::string directory = "/tmp/type7402-limit-XXXXXX";
  ASSERT_NE(mkdtemp(directory.data()), nullptr);
  const std::string file = directory + "/STATION1.SAV";

  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    std::array<char*, 3> argv = {const_cast<char*>("type7402"), const_cast<char*>("--version"),
                                 nullptr};
    if (RunProgram(2, argv.data(), ProgramInfo{"test", {}}) != 0) _exit(10);
    const rlimit limit{64, 64};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(12);
    const std::array<char, 128> data{};
    if (write(fd, data.data(), 64) != 64) _exit(13);
    if (write(fd, data.data(), 64) != -1 || errno != EFBIG) _exit(14);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  unlink(file.c_str());
  rmdir(directory.c_str());
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace type7402
