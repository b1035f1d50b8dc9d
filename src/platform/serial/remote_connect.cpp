/*
 * Connects to a remote port's server without blocking, trying each resolved address in turn.
 * Resolve fills the candidates, Start begins with the first, and Continue finishes an attempt or
 * moves on to the next. Every change of progress passes through Settle, which keeps the idle
 * wait's registration in step.
 */
#include "platform/serial/remote_connect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/outside_text.h"

namespace type7402 {

RemoteConnect::~RemoteConnect() = default;

bool RemoteConnect::Resolve(const RemotePortAddress& address, std::string& reason, int& failure) {
  candidates.clear();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address.port);
  const int resolved = getaddrinfo(address.host.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) {
    // Only EAI_SYSTEM leaves its cause in errno; other resolver codes are not errno values, so a
    // general one is reported for them.
    failure = resolved == EAI_SYSTEM ? errno : EHOSTUNREACH;
    reason = Escaped(address.host) + ": " + gai_strerror(resolved);
    return false;
  }
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    if (at->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Candidate candidate{at->ai_family, at->ai_socktype, at->ai_protocol, {}, at->ai_addrlen};
    std::memcpy(&candidate.address, at->ai_addr, at->ai_addrlen);
    candidates.push_back(candidate);
  }
  freeaddrinfo(found);
  return true;
}

RemoteConnect::Progress RemoteConnect::Start() {
  // This is the error that remains if there are no candidates to try.
  error = ECONNREFUSED;
  return TryFrom(0);
}

// Takes the first candidate from next on that connects or is under way. When none does, error
// keeps the last failure.
RemoteConnect::Progress RemoteConnect::TryFrom(std::size_t next) {
  socket.Reset();
  for (current = next; current < candidates.size(); ++current) {
    const Candidate& candidate = candidates[current];
    socket.Reset(::socket(candidate.family, candidate.type | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          candidate.protocol));
    if (!socket.Valid()) {
      error = errno;
      continue;
    }
    const auto* address = reinterpret_cast<const sockaddr*>(&candidate.address);
    if (connect(socket.Get(), address, candidate.length) == 0) {
      Settle(Progress::kConnected);
      return progress;
    }
    if (errno == EINPROGRESS) {
      Settle(Progress::kConnecting);
      return progress;
    }
    error = errno;
    socket.Reset();
  }
  Settle(Progress::kFailed);
  return progress;
}

RemoteConnect::Progress RemoteConnect::Continue() {
  if (progress != Progress::kConnecting) return progress;
  int result = 0;
  socklen_t length = sizeof(result);
  if (getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &result, &length) != 0) result = errno;
  // Still under way (a spurious wake): keep waiting.
  if (result == EINPROGRESS || result == EALREADY) return progress;
  if (result == 0) {
    Settle(Progress::kConnected);
    return progress;
  }
  error = result;
  // The attempt at current failed, so the search resumes after it and no address is tried twice in
  // one round.
  return TryFrom(current + 1);
}

// Ends the whole round, without trying the remaining candidates.
void RemoteConnect::GiveUp() {
  if (progress != Progress::kConnecting) return;
  error = ETIMEDOUT;
  socket.Reset();
  Settle(Progress::kFailed);
}

void RemoteConnect::Drop() {
  socket.Reset();
  Settle(Progress::kIdle);
}

void RemoteConnect::Settle(Progress reached) {
  progress = reached;
  if (progress == Progress::kConnected) {
    // Each byte of the telephone's frames goes out as it is queued.
    const int on = 1;
    setsockopt(socket.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  }
  // Only a connection under way is watched, and only for a caller that
  // leaves it to the idle wait.
  if (watchedBy != nullptr && progress == Progress::kConnecting) {
    // An existing registration is kept when one candidate follows another.
    if (registration == nullptr)
      registration = std::make_unique<WaitRegistration>(*watchedBy, this);
  } else {
    registration.reset();
  }
}

void RemoteConnect::WatchFromIdleWait(WaitSources* waits) {
  // A registration belongs to the waits it was made with, so it goes before the new ones are
  // stored; Settle then registers again if a connection is under way.
  if (waits != watchedBy) registration.reset();
  watchedBy = waits;
  Settle(progress);
}

UniqueFd RemoteConnect::TakeSocket() {
  if (progress != Progress::kConnected) return UniqueFd();
  // Going idle first means a second call gets an empty descriptor. The caller owns the one
  // returned.
  Settle(Progress::kIdle);
  return std::move(socket);
}

WaitInterest RemoteConnect::Interest() const {
  WaitInterest interest;
  interest.fd = socket.Get();
  interest.wantsRead = false;
  // A connecting socket turns writable when the attempt ends, whether it succeeded or failed;
  // Continue then reads SO_ERROR to learn which.
  interest.wantsWrite = true;
  return interest;
}

void RemoteConnect::OnReady(bool readable, bool writable) {
  if (readable || writable) Continue();
}

}  // namespace type7402
