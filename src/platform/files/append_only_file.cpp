#include "platform/files/append_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/files/path_names.h"
#include "platform/files/regular_file.h"

namespace type7402 {
namespace {

// Permission bits for the group and others: none may be set.
constexpr mode_t kGroupAndOthers = 077;

std::string ModeText(mode_t mode) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%04o", mode);
  return text.data();
}

// The file or directory `status` describes is the user's own and private;
// the refusal otherwise. `mode` is the widest it may be.
CallResult Private(const struct stat& status, const std::string& path, mode_t mode) {
  if (status.st_uid != geteuid()) {
    return CallResult::Refused(
        "owned by user " + std::to_string(status.st_uid) + ", not by " + std::to_string(geteuid()),
        path);
  }
  if ((status.st_mode & kGroupAndOthers) != 0) {
    return CallResult::Refused(
        "mode " + ModeText(status.st_mode & 07777) + " is wider than " + ModeText(mode), path);
  }
  return {};
}

}  // namespace

std::unique_ptr<AppendOnlyFile> AppendOnlyFile::Open(const std::string& path, CallResult& failure) {
  // The directories on the way, each made private as it is created.
  const std::string parent = ParentPath(path);
  for (std::size_t end = parent.find('/', 1); !parent.empty(); end = parent.find('/', end + 1)) {
    const std::string made = parent.substr(0, end);
    if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      failure = CallResult::Failed(errno, made);
      return nullptr;
    }
    if (end == std::string::npos) break;
  }
  // The log's own directory and the log are the user's and private, and
  // neither is reached through a symbolic link: what it records is never
  // written where someone else can read or replace it, and root never
  // writes into another user's log.
  const std::string directory = parent.empty() ? std::string(".") : parent;
  const UniqueFd dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!dir.Valid()) {
    const int error = errno;
    failure = error == ELOOP || error == ENOTDIR
                  ? CallResult::Refused("a symbolic link or not a directory", directory)
                  : CallResult::Failed(error, directory);
    return nullptr;
  }
  if (fstat(dir.Get(), &status) != 0) {
    failure = CallResult::Failed(errno, directory);
    return nullptr;
  }
  if (failure = Private(status, directory, 0700); !failure.Ok()) return nullptr;
  const std::string name = FileName(path);
  // Non-blocking, so that a FIFO in its place cannot hold the program.
  UniqueFd fd(openat(dir.Get(), name.c_str(),
                     O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                     0600));
  if (!fd.Valid()) {
    failure = errno == ELOOP ? CallResult::Refused("a symbolic link", path)
                             : CallResult::Failed(errno, path);
    return nullptr;
  }
  if (fstat(fd.Get(), &status) != 0) {
    failure = CallResult::Failed(errno, path);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    failure = CallResult::Refused(FileKindName(status.st_mode) + ", not a regular file", path);
    return nullptr;
  }
  if (failure = Private(status, path, 0600); !failure.Ok()) return nullptr;
  return std::unique_ptr<AppendOnlyFile>(new AppendOnlyFile(std::move(fd), path));
}

CallResult AppendOnlyFile::AppendLine(std::string_view line) {
  struct stat status {};
  if (fstat(fd.Get(), &status) != 0) return CallResult::Failed(errno, path);
  const off_t before = status.st_size;
  // A line cut short earlier (a crash mid-write) is ended first, so that
  // this one starts on a line of its own.
  std::string whole;
  char last = '\n';
  if (before > 0 && pread(fd.Get(), &last, 1, before - 1) == 1 && last != '\n') whole += '\n';
  whole += line;
  whole += '\n';
  ssize_t written = 0;
  do {
    written = write(fd.Get(), whole.data(), whole.size());
  } while (written < 0 && errno == EINTR);
  if (written >= 0 && static_cast<std::size_t>(written) == whole.size()) return {};
  // Part of a line (a full disk) is taken back, so the log holds whole
  // lines only and the next record is not glued to a broken half.
  const int error = written < 0 ? errno : ENOSPC;
  if (written > 0) {
    while (ftruncate(fd.Get(), before) != 0 && errno == EINTR) {
    }
  }
  return CallResult::Failed(error, path);
}

}  // namespace type7402
