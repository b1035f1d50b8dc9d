#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/unique_fd.h"

namespace type7402 {

// A file that whole lines are only ever added to: opened O_APPEND, so that
// each line lands at the end even with another writer, and written with one
// write(2) per line, so that a line is never split. Created with mode 0600
// (its directories 0700) because what it records is the user's own.
class AppendOnlyFile {
 public:
  // Null, and `reason` ("PATH: Permission denied"), when it cannot be had.
  static std::unique_ptr<AppendOnlyFile> Open(const std::string& path, std::string& reason);
  AppendOnlyFile(const AppendOnlyFile&) = delete;
  AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

  // `line` and its line end; the reason it failed, or empty.
  std::string AppendLine(std::string_view line);

 private:
  AppendOnlyFile(UniqueFd givenFd, std::string givenPath)
      : fd(std::move(givenFd)), path(std::move(givenPath)) {}
  UniqueFd fd;
  std::string path;
};

}  // namespace type7402
