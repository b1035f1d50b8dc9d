#pragma once

#include <unistd.h>

#include <utility>

namespace type7402 {

// Owns one file descriptor and closes it when it goes, so no path out of a
// function leaks it. -1 holds none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int givenFd) : fd(givenFd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd; }
  bool Valid() const { return fd >= 0; }
  // Closes the one held (if any) and holds `newFd` instead.
  void Reset(int newFd = -1) {
    if (fd >= 0) close(fd);
    fd = newFd;
  }
  // Closes it now, for a caller that must know whether the close worked (a
  // file's last data can fail there): close()'s result, 0 when none was held.
  int Close() { return fd >= 0 ? close(std::exchange(fd, -1)) : 0; }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fd, -1); }

 private:
  int fd = -1;
};

}  // namespace type7402
