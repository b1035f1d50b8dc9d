#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/remote_port_url.h"
#include "platform/base/unique_fd.h"
#include "platform/wait_source.h"

namespace type7402 {

// A TCP connection to a remote port's server, made without blocking: the
// socket connects in the background, each of the server's addresses in
// turn, and while it does the connection is a source of the idle wait, so
// that a server that never answers stalls nothing else. A caller that may
// wait polls Fd() for writing and calls Continue itself.
class RemoteConnect final : public WaitSource {
 public:
  enum class Progress : std::uint8_t { kIdle, kConnecting, kConnected, kFailed };

  RemoteConnect() = default;
  ~RemoteConnect() override;
  RemoteConnect(const RemoteConnect&) = delete;
  RemoteConnect& operator=(const RemoteConnect&) = delete;

  // Looks the server's name up, for every Start after; false with the
  // reason and its errno when the name does not resolve.
  bool Resolve(const RemotePortAddress& address, std::string& reason, int& failure);
  // Starts connecting to the first address, dropping a connection that was
  // still being made.
  Progress Start();
  // Goes on once the socket was reported writable: connected, or on to the
  // next address after a failure.
  Progress Continue();
  // Gives up a connection that is still being made: it timed out.
  void GiveUp();
  // Lets go of whatever connection there is; idle after.
  void Drop();
  // While connecting: the socket, and whether the idle wait watches it.
  int Fd() const { return socket.Get(); }
  // Watched with `waits` while given, not watched while null.
  void WatchFromIdleWait(WaitSources* waits);

  Progress State() const { return progress; }
  // The errno of the last address that failed (ETIMEDOUT after GiveUp).
  int Error() const { return error; }
  // The connected socket, TCP_NODELAY set; the connection is idle after.
  UniqueFd TakeSocket();

  WaitInterest Interest() const override;
  void OnReady(bool readable, bool writable) override;

 private:
  struct Candidate {
    int family = 0;
    int type = 0;
    int protocol = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
  };

  // Connects to candidate `next` and on; the progress that gives.
  Progress TryFrom(std::size_t next);
  void Settle(Progress reached);

  std::vector<Candidate> candidates;
  std::size_t current = 0;
  UniqueFd socket;
  Progress progress = Progress::kIdle;
  int error = 0;
  WaitSources* watchedBy = nullptr;
  std::unique_ptr<WaitRegistration> registration;
};

}  // namespace type7402
