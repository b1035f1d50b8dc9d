#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/base/call_result.h"
#include "platform/files/regular_file.h"

namespace type7402 {

// Stands for "not a regular file" where an errno is kept (no errno says
// it): the file's type bits, negated, so that the refusal can name the kind.
constexpr int NotRegular(unsigned mode) { return -static_cast<int>(mode & S_IFMT); }
constexpr bool IsNotRegular(int failure) { return failure < 0; }
// The errno a failure counts as: EACCES for a file that is not regular.
constexpr int ErrnoOf(int failure) { return IsNotRegular(failure) ? EACCES : failure; }

inline CallResult FailureOf(int failure, const std::string& path) {
  if (IsNotRegular(failure)) {
    return CallResult::Refused(
        FileKindName(static_cast<unsigned>(-failure)) + ", not a regular file", path, EACCES);
  }
  return CallResult::Failed(failure, path);
}

}  // namespace type7402
