// The trace file: created new with mode 0600, never through a link, written
// in whole lines at most about once a second, stopped by a failed write.
#include "platform/files/trace_file.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temporary_directory.h"

namespace type7402 {
namespace {

class TraceFileTest : public ::testing::Test {
 protected:
  // A file that cannot be opened also reads as "", so an empty result does not prove that the file
  // exists.
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // lstat describes a link itself rather than its target, which the check that a planted link
  // stays depends on. After a failed call the caller gets a zeroed struct.
  static struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
  }

  // `dir` is initialised from `scratch`, so `scratch` has to be declared first. Trace files are
  // locals of the test bodies and are therefore gone before `waits` is destroyed.
  TemporaryDirectory scratch{"type7402-trace-test"};
  std::string dir = scratch.Path();
  WaitSources waits;
};

TEST_F(TraceFileTest, ANewFileAndAReplacedOneHaveMode0600WhateverTheUmask) {
  const std::string fresh = dir + "/fresh.log";
  const std::string old = dir + "/old.log";
  std::ofstream(old) << "earlier run\n";
  ASSERT_EQ(chmod(old.c_str(), 0644), 0);
  const ino_t oldInode = Stat(old).st_ino;
  // The second hard link keeps the old inode in use after its first name is replaced. Its number
  // cannot be given to the new file meanwhile, so comparing inode numbers is meaningful, and the
  // old content can still be read.
  const std::string otherLink = dir + "/other-link";
  ASSERT_EQ(link(old.c_str(), otherLink.c_str()), 0);

  // A umask of 0 takes no permission bits away, so the 0600 found below must come from the
  // creation itself. The umask belongs to the whole process, hence the restore afterwards.
  const mode_t umaskBefore = umask(0);
  CallResult reason;
  {
    auto a = TraceFile::Create(waits, fresh, reason);
    auto b = TraceFile::Create(waits, old, reason);
    ASSERT_NE(a, nullptr) << reason.Text();
    ASSERT_NE(b, nullptr) << reason.Text();
    // This line is still held in memory here. Leaving the block destroys the trace file, and that
    // writes it out.
    b->Append("0 > df df df testmode\n");
  }
  umask(umaskBefore);
  for (const std::string& path : {fresh, old}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(S_ISREG(Stat(path).st_mode));
    // The mask 07777 includes the set-id and sticky bits, so the mode must be exactly 0600.
    EXPECT_EQ(Stat(path).st_mode & 07777, 0600u);
  }
  EXPECT_NE(Stat(old).st_ino, oldInode) << "a new file, not the old one truncated";
  EXPECT_EQ(Read(old), "0 > df df df testmode\n") << "written at close";
  EXPECT_EQ(Read(otherLink), "earlier run\n") << "the old file's other name keeps it";
}

TEST_F(TraceFileTest, RefusesWhatIsNotARegularFileAndWhatCannotBeCreated) {
  const std::string target = dir + "/victim";
  std::ofstream(target) << "keep me\n";
  const std::string planted = dir + "/planted.log";
  ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
  const std::string dangling = dir + "/dangling.log";
  ASSERT_EQ(symlink((dir + "/nothing").c_str(), dangling.c_str()), 0);
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  // The two links differ in whether their target exists, yet both get the same refusal. The last
  // two paths fail on the way to the file: one directory is missing, the other is a regular file.
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {planted, planted + ": is a symbolic link, not followed"},
      {dangling, dangling + ": is a symbolic link, not followed"},
      {dir, dir + ": a directory, not a regular file"},
      {fifo, fifo + ": a FIFO, not a regular file"},
      {dir + "/missing/x.log", dir + "/missing/x.log: No such file or directory"},
      {target + "/x.log", target + "/x.log: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CallResult reason;
    EXPECT_EQ(TraceFile::Create(waits, c.path, reason), nullptr);
    EXPECT_EQ(reason.Text(), c.reason);
  }
  EXPECT_EQ(Read(target), "keep me\n") << "nothing written through the link";
  EXPECT_TRUE(S_ISLNK(Stat(planted).st_mode)) << "the link stays";
}

TEST_F(TraceFileTest, TextWaitsAtMostASecondAndTheTimerWritesTheRest) {
  const std::string path = dir + "/t.log";
  CallResult reason;
  auto file = TraceFile::Create(waits, path, reason);
  ASSERT_NE(file, nullptr) << reason.Text();
  EXPECT_FALSE(file->Interest().wantsRead) << "no timer while nothing is kept";
  file->Append("1 > ab ab ab type\n");
  EXPECT_EQ(Read(path), "") << "kept, not written per line";
  ASSERT_TRUE(file->Interest().wantsRead);

  const auto start = std::chrono::steady_clock::now();
  // The test plays the wait loop's part by polling the descriptor and then calling OnReady. The
  // 3000 ms only keep a dead timer from hanging the test; the real limit is the 1200 ms below, one
  // second plus some slack.
  pollfd timer{file->Interest().fd, POLLIN, 0};
  ASSERT_EQ(poll(&timer, 1, 3000), 1) << "the timer fires";
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LE(waited, std::chrono::milliseconds(1200));
  file->OnReady(true, false);
  EXPECT_EQ(Read(path), "1 > ab ab ab type\n");
  EXPECT_FALSE(file->Interest().wantsRead);

  // Text that keeps coming is written once its oldest part is a second old,
  // without the timer.
  file->Append("2 < 0b type answer=6\n");
  // Nobody polls or calls OnReady during this sleep, so only the next Append can notice that the
  // kept text is over a second old. It then writes both lines together.
  usleep(1'050'000);
  file->Append("3 - testmode entered\n");
  EXPECT_EQ(Read(path), "1 > ab ab ab type\n2 < 0b type answer=6\n3 - testmode entered\n");
}

// In a child whose file-size limit cuts the trace: the write fails, only
// whole lines stay, and the trace stops with the reason.
TEST_F(TraceFileTest, AFailedWriteStopsTheTraceAtAWholeLine) {
  const std::string path = dir + "/limited.log";
  // The file-size limit and the ignored signal last for the life of a process, so a child takes
  // them on. It leaves through _exit, which runs no destructors on its copies of the parent's
  // objects.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default SIGXFSZ would kill the child at the limit. Ignored, it lets the write fail with
    // EFBIG, whose text is "File too large".
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    CallResult reason;
    auto file = TraceFile::Create(waits, path, reason);
    if (file == nullptr) _exit(10);
    const std::string line = "123456 > 00 05 01 02 03 04 05 00 0f frame len=5 sum=ok\n";  // 56
    // One line fits under the 100-byte limit and two do not, so the flush gets only part of the
    // second line into the file before it fails.
    file->Append(line);
    file->Append(line);
    file->Flush();
    if (file->Failure().Text() != path + ": File too large") _exit(11);
    file->Append(line);
    file->Flush();
    if (file->Failure().Text() != path + ": File too large") _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Exit code 10 means the file was not created, 11 a wrong reason after the first failure, and 12
  // a reason that changed once more text was added.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(path), "123456 > 00 05 01 02 03 04 05 00 0f frame len=5 sum=ok\n")
      << "the line the limit cut is taken back; nothing after the stop";
}

}  // namespace
}  // namespace type7402
