#include "platform/files/append_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace type7402 {

std::unique_ptr<AppendOnlyFile> AppendOnlyFile::Open(const std::string& path, CallResult& failure) {
  // The directories on the way, each made private as it is created.
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::filesystem::path made;
  for (const std::filesystem::path& part : parent) {
    made /= part;
    if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      failure = CallResult::Failed(errno, made.string());
      return nullptr;
    }
  }
  // A symbolic link is not followed: the log is never written elsewhere.
  UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.Valid()) {
    failure = CallResult::Failed(errno, path);
    return nullptr;
  }
  struct stat status {};
  if (fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    failure = CallResult::Refused("not a regular file", path);
    return nullptr;
  }
  return std::unique_ptr<AppendOnlyFile>(new AppendOnlyFile(std::move(fd), path));
}

CallResult AppendOnlyFile::AppendLine(std::string_view line) {
  std::string whole(line);
  whole += '\n';
  ssize_t written = 0;
  do {
    written = write(fd.Get(), whole.data(), whole.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) return CallResult::Failed(errno, path);
  // A short write leaves part of a line; the next one starts on a line of
  // its own so that the rest of the log stays readable.
  if (static_cast<std::size_t>(written) != whole.size()) {
    const ssize_t ended = write(fd.Get(), "\n", 1);
    static_cast<void>(ended);
    return CallResult::Failed(ENOSPC, path);
  }
  return {};
}

}  // namespace type7402
