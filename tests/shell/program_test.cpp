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
#include <string>

namespace type7402 {
namespace {

// In a child process, so that neither the signal setting nor the limit
// stays with the test binary: once the program has started, a write past
// the file-size limit fails with EFBIG instead of killing the process.
TEST(RunProgramTest, FileSizeLimitFailsTheWriteInsteadOfEndingTheProgram) {
  std::string directory = "/tmp/type7402-limit-XXXXXX";
  ASSERT_NE(mkdtemp(directory.data()), nullptr);
  const std::string file = directory + "/STATION1.SAV";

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
