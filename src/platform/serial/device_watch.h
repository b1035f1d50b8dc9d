#pragma once

#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/return_watch.h"
#include "platform/wait_source.h"

namespace type7402 {

// Watches for a device path to come back after its device went away: the
// kernel reports (inotify) every node or link made in, or changed in, the
// directories on the way to it, so that the program sleeps until something
// happens there and need not look again and again. A remote port
// (rfc2217://...) counts as changed every few seconds instead, so that its
// server is tried again at a slow pace. Inactive (no descriptor) until
// Watch is called.
class DeviceWatch final : public WaitSource, public ReturnWatch {
 public:
  DeviceWatch() = default;
  ~DeviceWatch() override;
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;
  using ReturnWatch::Watch;

  // Starts watching for `path`: its directory, or the nearest one on the way
  // that is there (a by-id directory goes with its last adapter), and
  // `devRoot` where the nodes appear. False when the kernel refuses.
  bool Watch(const std::string& path, const std::string& devRoot);
  bool Watch(const std::string& path) override { return Watch(path, "/dev"); }
  void Stop() override;
  bool Watching() const override { return fd.Valid(); }

  // Whether anything happened there since the last call.
  bool TakeChange() override;

  WaitInterest Interest() const override {
    WaitInterest interest;
    interest.fd = fd.Get();
    return interest;
  }
  void OnReady(bool readable, bool writable) override;

 private:
  void AddWatches();

  UniqueFd fd;
  std::string watchedPath;
  std::string dev;
  std::vector<int> watches;
  bool changed = false;
};

}  // namespace type7402
