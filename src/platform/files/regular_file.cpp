#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace type7402 {

CallResult OpenRegularFile(const std::string& path, UniqueFd& fd) {
  fd.Reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return CallResult::Failed(errno, path);
  struct stat status {};
  if (fstat(fd.Get(), &status) != 0) {
    const int error = errno;
    fd.Reset();
    return CallResult::Failed(error, path);
  }
  if (S_ISDIR(status.st_mode)) {
    fd.Reset();
    return CallResult::Failed(EISDIR, path);
  }
  if (!S_ISREG(status.st_mode)) {
    fd.Reset();
    return CallResult::Refused(FileKindName(status.st_mode) + ", not a regular file", path, EACCES);
  }
  return {};
}

WholeFile ReadWholeFile(const std::string& path) {
  WholeFile file;
  UniqueFd fd;
  file.failure = OpenRegularFile(path, fd);
  if (!file.failure.Ok()) return file;
  std::array<char, 4096> chunk{};
  for (;;) {
    const ssize_t n = read(fd.Get(), chunk.data(), chunk.size());
    if (n > 0) {
      file.content.append(chunk.data(), static_cast<std::size_t>(n));
    } else if (n == 0) {
      return file;
    } else if (errno != EINTR) {
      file.failure = CallResult::Failed(errno, path);
      file.content.clear();
      return file;
    }
  }
}

std::string FileKindName(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    case S_IFDIR:
      return "a directory";
    case S_IFLNK:
      return "a symbolic link";
    default:
      return "a special file";
  }
}

}  // namespace type7402
