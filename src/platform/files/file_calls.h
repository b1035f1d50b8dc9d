#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>

namespace type7402 {

// The calls a save makes on the descriptor it writes: the real system calls,
// or a test's, which fail at a chosen byte or step. Each returns as its
// system call does (-1 with errno set on failure).
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual ssize_t WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) = 0;
  virtual int Sync(int fd) = 0;
  virtual int Truncate(int fd, off_t length) = 0;
};

// The system's own calls.
FileCalls& SystemFileCalls();

}  // namespace type7402
