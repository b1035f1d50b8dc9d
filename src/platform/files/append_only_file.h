#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/call_result.h"
#include "platform/base/unique_fd.h"

namespace type7402 {

// A file that whole lines are only ever added to: opened O_APPEND, so that
// each line lands at the end even with another writer, and written with one
// write(2) per line, so that a line is never split; a line the disk took
// only part of is taken back. Created with mode 0600 (its directories 0700)
// because what it records is the user's own: a file or directory of its
// that is another user's, wider than that or a symbolic link is refused.
class AppendOnlyFile {
 public:
  // Null, and `failure` (with the path of the file or of the directory
  // that could not be made), when it cannot be had.
  static std::unique_ptr<AppendOnlyFile> Open(const std::string& path, CallResult& failure);
  AppendOnlyFile(const AppendOnlyFile&) = delete;
  AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

  // `line` and its line end, on a line of its own; why it failed, or Ok
  // (the file then ends as it did before).
  CallResult AppendLine(std::string_view line);

 private:
  AppendOnlyFile(UniqueFd givenFd, std::string givenPath)
      : fd(std::move(givenFd)), path(std::move(givenPath)) {}
  UniqueFd fd;
  std::string path;
};

}  // namespace type7402
