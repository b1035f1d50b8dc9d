#include "platform/files/file_calls.h"

#include <unistd.h>

namespace type7402 {
namespace {

class SystemCalls final : public FileCalls {
 public:
  ssize_t WriteAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) override {
    return pwrite(fd, bytes.data(), bytes.size(), offset);
  }
  int Sync(int fd) override { return fsync(fd); }
  int Truncate(int fd, off_t length) override { return ftruncate(fd, length); }
};

}  // namespace

FileCalls& SystemFileCalls() {
  static SystemCalls calls;
  return calls;
}

}  // namespace type7402
