#include "platform/serial/device_watch.h"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <system_error>

#include "platform/base/remote_port_url.h"

namespace type7402 {
namespace {

// A node made or renamed into place, its mode or owner set by udev after it
// was made, or the watched directory itself gone.
constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// A remote port has no path to watch: its server is tried again at this
// pace, the program asleep in between.
constexpr time_t kRemoteRetrySeconds = 5;

// The directory of `path`, or the nearest one above it that is there.
std::string NearestDirectory(const std::string& path) {
  std::filesystem::path directory = std::filesystem::path(path).parent_path();
  std::error_code error;
  while (!directory.empty() && !std::filesystem::is_directory(directory, error)) {
    directory = directory.parent_path();
  }
  return directory.string();
}

}  // namespace

DeviceWatch::~DeviceWatch() { Stop(); }

bool DeviceWatch::Watch(const std::string& path, const std::string& devRoot) {
  Stop();
  changed = false;
  // A pseudo-terminal's number goes to the next one opened, never back to
  // the device that went away: opening it again would take another
  // program's terminal (and give it back in the modes it had then).
  if (path.starts_with(devRoot + "/pts/")) return false;
  if (IsRemotePort(path)) {
    fd.Reset(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    const itimerspec pace{{kRemoteRetrySeconds, 0}, {kRemoteRetrySeconds, 0}};
    if (!fd.Valid() || timerfd_settime(fd.Get(), 0, &pace, nullptr) != 0) {
      fd.Reset();
      return false;
    }
    watchedPath = path;
    RegisterWaitSource(this);
    return true;
  }
  fd.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd.Valid()) return false;
  watchedPath = path;
  dev = devRoot;
  AddWatches();
  RegisterWaitSource(this);
  return true;
}

void DeviceWatch::Stop() {
  if (!fd.Valid()) return;
  UnregisterWaitSource(this);
  fd.Reset();
  watches.clear();
}

void DeviceWatch::AddWatches() {
  // Adding a directory watched already gives its old number back.
  for (const std::string& directory : {NearestDirectory(watchedPath), dev}) {
    if (directory.empty()) continue;
    const int watch = inotify_add_watch(fd.Get(), directory.c_str(), kWatchMask);
    if (watch >= 0) watches.push_back(watch);
  }
}

bool DeviceWatch::TakeChange() {
  const bool was = changed;
  changed = false;
  return was;
}

void DeviceWatch::OnReady(bool readable, bool /*writable*/) {
  if (!readable) return;
  alignas(inotify_event) std::array<char, 4096> events{};
  while (read(fd.Get(), events.data(), events.size()) > 0) changed = true;
  // A directory on the way may have come back with the device: watch the
  // one nearest to the path now.
  if (changed && !IsRemotePort(watchedPath)) AddWatches();
}

}  // namespace type7402
