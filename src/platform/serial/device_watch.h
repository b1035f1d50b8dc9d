#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/return_watch.h"
#include "platform/serial/remote_connect.h"
#include "platform/wait_source.h"

namespace type7402 {

class TermiosSerialDriver;

// Watches for a device path to come back after its device went away: the
// kernel reports (inotify) every node or link made in, or changed in, the
// directories on the way to it, so that the program sleeps until something
// happens there and need not look again and again. A remote port
// (rfc2217://...) has no path to watch: its server is connected to again
// every few seconds without waiting, the connection a source of the idle
// wait while it is made, and it counts as changed once a connection is
// made, handed to the driver for the port's open. Inactive (no descriptor)
// until Watch is called.
class DeviceWatch final : public WaitSource, public ReturnWatch {
 public:
  static constexpr std::uint32_t kRemoteRetryMs = 5000;

  // The watch is a source of the wait with `waits` while it watches.
  explicit DeviceWatch(WaitSources& givenWaits) : waits(givenWaits) {}
  // `opener` takes the connections made to a remote port's server; without
  // one a remote port is not watched. They are tried every `retryMs`.
  DeviceWatch(WaitSources& givenWaits, TermiosSerialDriver* opener,
              std::uint32_t retryMs = kRemoteRetryMs)
      : waits(givenWaits), remoteOpener(opener), remoteRetryMs(retryMs) {}
  ~DeviceWatch() override;
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;
  using ReturnWatch::Watch;

  // Starts watching for `path`: its directory, or the nearest one on the way
  // that is there (a by-id directory goes with its last adapter), and
  // `devRoot` where the nodes appear; a device path counts as changed at
  // once, for one look at what may have come back already. A remote port's
  // first connection starts. False when the kernel refuses.
  bool Watch(const std::string& path, const std::string& devRoot);
  bool Watch(const std::string& path) override { return Watch(path, "/dev"); }
  void Stop() override;
  bool Watching() const override { return fd.Valid(); }

  // Whether anything happened there since the last call; for a remote
  // port, whether a connection was made (the driver holds it now).
  bool TakeChange() override;

  WaitInterest Interest() const override {
    WaitInterest interest;
    interest.fd = fd.Get();
    return interest;
  }
  void OnReady(bool readable, bool writable) override;

 private:
  void AddWatches();
  bool WatchRemote(const std::string& url);
  void ConnectAgain();

  WaitSources& waits;
  TermiosSerialDriver* remoteOpener = nullptr;
  std::uint32_t remoteRetryMs = kRemoteRetryMs;
  RemoteConnect connection;
  UniqueFd fd;
  std::string watchedPath;
  std::string dev;
  std::vector<int> watches;
  bool changed = false;
};

}  // namespace type7402
