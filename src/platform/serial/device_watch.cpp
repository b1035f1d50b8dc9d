#include "platform/serial/device_watch.h"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>

#include "platform/base/remote_port_url.h"
#include "platform/files/path_names.h"
#include "platform/serial/termios_serial_driver.h"

namespace type7402 {
namespace {

// A node made or renamed into place, its mode or owner set by udev after it
// was made, or the watched directory itself gone.
constexpr std::uint32_t kWatchMask =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

constexpr std::uint32_t kMsPerSecond = 1000;
constexpr long kNsPerMs = 1'000'000;

// The directory of `path`, or the nearest one above it that is there.
std::string NearestDirectory(const std::string& path) {
  std::string directory = ParentPath(path);
  while (!directory.empty() && !IsDirectory(directory)) directory = ParentPath(directory);
  return directory;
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
  if (IsRemotePort(path)) return WatchRemote(path);
  fd.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd.Valid()) return false;
  watchedPath = path;
  dev = devRoot;
  AddWatches();
  waits.Register(this);
  changed = true;
  return true;
}

// The server is tried at once and then at a slow pace, the program asleep
// in between; the name is looked up once, here.
bool DeviceWatch::WatchRemote(const std::string& url) {
  const RemotePortParse parse = ParseRemotePort(url);
  std::string reason;
  int error = 0;
  if (remoteOpener == nullptr || !parse.address ||
      !connection.Resolve(*parse.address, reason, error)) {
    return false;
  }
  fd.Reset(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  const timespec pace{static_cast<time_t>(remoteRetryMs / kMsPerSecond),
                      static_cast<long>(remoteRetryMs % kMsPerSecond) * kNsPerMs};
  const itimerspec timer{pace, pace};
  if (!fd.Valid() || timerfd_settime(fd.Get(), 0, &timer, nullptr) != 0) {
    fd.Reset();
    return false;
  }
  watchedPath = url;
  waits.Register(this);
  connection.WatchFromIdleWait(&waits);
  ConnectAgain();
  return true;
}

// A connection still being made when the next try is due is given up: a
// server that drops what is sent to it is asked anew rather than waited on.
void DeviceWatch::ConnectAgain() {
  if (connection.State() != RemoteConnect::Progress::kConnected) connection.Start();
}

void DeviceWatch::Stop() {
  if (!fd.Valid()) return;
  waits.Unregister(this);
  fd.Reset();
  watches.clear();
  connection.WatchFromIdleWait(nullptr);
  connection.Drop();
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
  if (connection.State() == RemoteConnect::Progress::kConnected) {
    remoteOpener->AdoptConnection(watchedPath, connection.TakeSocket());
    return true;
  }
  const bool was = changed;
  changed = false;
  return was;
}

void DeviceWatch::OnReady(bool readable, bool /*writable*/) {
  if (!readable) return;
  alignas(inotify_event) std::array<char, 4096> events{};
  bool anything = false;
  while (read(fd.Get(), events.data(), events.size()) > 0) anything = true;
  if (IsRemotePort(watchedPath)) {
    if (anything) ConnectAgain();
    return;
  }
  changed = changed || anything;
  // A directory on the way may have come back with the device: watch the
  // one nearest to the path now.
  if (anything) AddWatches();
}

}  // namespace type7402
