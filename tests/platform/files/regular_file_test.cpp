// A file read whole: every byte of a regular file, and nothing else read,
// without ever blocking.
#include "platform/files/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "support/temporary_directory.h"

namespace type7402 {
namespace {

TEST(ReadWholeFile, GivesEveryByteOfARegularFile) {
  TemporaryDirectory scratch("type7402-whole-file-test");
  // Past one read's chunk, with line ends and a zero byte inside.
  std::string bytes = "first\nsecond\r\n";
  bytes += std::string(1, '\0') + std::string(9000, 'x') + "\n";
  const std::string path = scratch.Path() + "/file";
  std::ofstream(path, std::ios::binary) << bytes;
  const WholeFile file = ReadWholeFile(path);
  EXPECT_TRUE(file.failure.Ok()) << file.failure.Text();
  EXPECT_EQ(file.content, bytes);
  // A file that tells no size is read to its end all the same.
  const WholeFile status = ReadWholeFile("/proc/self/status");
  EXPECT_TRUE(status.failure.Ok()) << status.failure.Text();
  EXPECT_NE(status.content.find("\nPid:"), std::string::npos);
}

TEST(ReadWholeFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
  TemporaryDirectory scratch("type7402-whole-file-test");
  const std::string fifo = scratch.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    int error;
    std::string reason;
  };
  const Case cases[] = {
      {"a FIFO without a writer", fifo, EACCES, "a FIFO, not a regular file"},
      {"a directory", scratch.Path(), EISDIR, "Is a directory"},
      {"a missing file", scratch.Path() + "/none", ENOENT, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WholeFile file = ReadWholeFile(c.path);
    EXPECT_EQ(file.failure.error, c.error);
    EXPECT_EQ(file.failure.Reason(), c.reason);
    EXPECT_EQ(file.failure.path, c.path);
    EXPECT_TRUE(file.content.empty());
  }
}

}  // namespace
}  // namespace type7402
