#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/call_result.h"
#include "platform/base/unique_fd.h"
#include "platform/wait_source.h"

namespace type7402 {

// The file a protocol trace goes to. Text is kept in memory and written at
// most about once a second (and when much has gathered), so tracing adds
// no system call per byte; a timer among the idle wait's sources writes out
// what is left once the line goes quiet. A failed write stops the trace:
// nothing more is written and Failure() says why.
class TraceFile final : public WaitSource {
 public:
  // Creates `path` with mode 0600; an existing regular file is replaced by
  // a new one, anything else there (a symbolic link, a directory, a device)
  // is refused. Null, and `failure` (its Text() "PATH: No such file or
  // directory"), when the file cannot be had. Its timer is a source of the
  // wait with `waits`.
  static std::unique_ptr<TraceFile> Create(WaitSources& waits, const std::string& path,
                                           CallResult& failure);
  // Writes what is kept and closes the file.
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  void Append(std::string_view text);
  // Writes everything kept now.
  void Flush();
  // Why the trace stopped (its Text() "PATH: No space left on device");
  // Ok() while it goes on.
  const CallResult& Failure() const { return failure; }

  // The timer, while it is armed.
  WaitInterest Interest() const override {
    WaitInterest interest;
    interest.fd = timerFd.Get();
    interest.wantsRead = timerArmed;
    return interest;
  }
  void OnReady(bool readable, bool writable) override;

 private:
  TraceFile(WaitSources& waits, std::string path, UniqueFd fd, UniqueFd timerFd);
  void ArmTimer();
  void Stop(int error);

  std::string path;
  UniqueFd fd;
  UniqueFd timerFd;
  bool timerArmed = false;
  std::uint64_t fileSize = 0;     // bytes written
  std::uint64_t keptSinceNs = 0;  // when the oldest kept text came
  std::string kept;
  CallResult failure;
  WaitRegistration registration;
};

}  // namespace type7402
