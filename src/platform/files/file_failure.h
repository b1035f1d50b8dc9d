#pragma once

#include <cerrno>
#include <string>

#include "platform/base/call_result.h"

namespace type7402 {

// Stands for "not a regular file" where an errno is kept: no errno says it.
constexpr int kNotRegular = -1;

inline CallResult FailureOf(int failure, const std::string& path) {
  if (failure == kNotRegular) return CallResult::Refused("not a regular file", path, EACCES);
  return CallResult::Failed(failure, path);
}

}  // namespace type7402
