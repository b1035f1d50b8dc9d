/*
 * Carries bytes between the telephone and the program over a pseudo-terminal or a serial device,
 * waiting with deadlines that a stop request cuts short. Received bytes go from the descriptor
 * into a queue, each with the time it counts as arrived, and are handed out one by one when that
 * time has come. With pacing on, these arrival times and the time the transmitter is next free
 * imitate a slow line in each direction. For a pseudo-terminal, the hang-up state of the master
 * tells whether a program has the line open.
 */
#include "serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "stop_signal.h"

namespace type7402::vphone {

namespace {

// One byte of 8 data bits with start and stop bit at 600 baud.
constexpr auto kByteTime = std::chrono::microseconds(1000000 / 60);
constexpr int kPeerPollMs = 50;

// Software and hardware flow control are both off, so the bytes 0x11 and 0x13 pass as data and no
// handshake wire can hold up sending. CLOCAL makes the line ignore the modem control lines.
void MakeRaw(termios& settings) {
  cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, B600);
  cfsetospeed(&settings, B600);
}

// Waits for the fd (or for nothing when fd < 0) until the deadline; the
// returned revents are 0 on a time-out or a stop request.
short WaitFor(int fd, short events, SteadyClock::time_point deadline) {
  while (!StopRequested()) {
    const auto now = SteadyClock::now();
    // A deadline already past becomes a zero wait, so the descriptor is still polled once; ppoll
    // rejects a negative time. 2.5 s left is split into 2 s and 500000000 ns.
    const auto left = std::max(deadline - now, SteadyClock::duration::zero());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec timeout = {
        static_cast<time_t>(seconds.count()),
        static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
    pollfd entry = {fd, events, 0};
    // The signal mask is swapped in atomically with the wait. An interrupted wait goes round the
    // loop, which checks for a stop and works out the remaining time afresh.
    const int n = ppoll(&entry, fd >= 0 ? 1 : 0, &timeout, StopWaitMask());
    if (n > 0) return entry.revents;
    if (n == 0 || (n < 0 && errno != EINTR)) return 0;
  }
  return 0;
}

}  // namespace

bool SleepUntil(SteadyClock::time_point until) {
  while (!StopRequested() && SteadyClock::now() < until) WaitFor(-1, 0, until);
  return !StopRequested();
}

// Also cleans up after a failed open, since the factories return while a partly set up object is
// still owned. Settings are put back before the descriptor closes, and only if OpenDevice saved
// them.
SerialLine::~SerialLine() {
  if (fd >= 0) {
    if (originalSettings) tcsetattr(fd, TCSANOW, &*originalSettings);
    close(fd);
  }
  if (!linkPath.empty()) unlink(linkPath.c_str());
}

std::unique_ptr<SerialLine> SerialLine::OpenPseudoTerminal(const std::string& linkPath,
                                                           std::string& error) {
  std::unique_ptr<SerialLine> line(new SerialLine);
  line->isPseudoTerminal = true;
  line->fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line->fd < 0 || grantpt(line->fd) != 0 || unlockpt(line->fd) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    return nullptr;
  }
  const char* slave = ptsname(line->fd);
  if (slave == nullptr) {
    error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
    return nullptr;
  }
  line->path = slave;
  // Settings made through the master are the slave's: raw from the start, so
  // nothing is echoed before the program sets the line up itself.
  termios settings = {};
  tcgetattr(line->fd, &settings);
  MakeRaw(settings);
  tcsetattr(line->fd, TCSANOW, &settings);
  // Opening and closing the slave once puts the master into the hung-up
  // state, which then tells when the program opens and closes the line.
  const int probe = open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (probe >= 0) close(probe);
  if (!linkPath.empty()) {
    struct stat existing = {};
    if (lstat(linkPath.c_str(), &existing) == 0) {
      // Only a symbolic link, perhaps left by an earlier run, is replaced. lstat looks at the link
      // itself, so one whose target is gone is found too.
      if (!S_ISLNK(existing.st_mode)) {
        error = linkPath + " exists and is not a symbolic link";
        return nullptr;
      }
      unlink(linkPath.c_str());
    }
    if (symlink(slave, linkPath.c_str()) != 0) {
      error = linkPath + ": " + std::strerror(errno);
      return nullptr;
    }
    // Recorded only once the link exists, so the destructor never removes a path that this object
    // did not create.
    line->linkPath = linkPath;
  }
  return line;
}

std::unique_ptr<SerialLine> SerialLine::OpenDevice(const std::string& path, std::string& error) {
  std::unique_ptr<SerialLine> line(new SerialLine);
  line->path = path;
  line->fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line->fd < 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  termios settings = {};
  // Doubles as the check that the path is a terminal, because tcgetattr fails on anything else.
  if (tcgetattr(line->fd, &settings) != 0) {
    error = path + " is not a serial device: " + std::strerror(errno);
    return nullptr;
  }
  line->originalSettings = settings;
  MakeRaw(settings);
  if (tcsetattr(line->fd, TCSANOW, &settings) != 0) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  tcflush(line->fd, TCIOFLUSH);
  line->peerSeen = true;
  return line;
}

bool SerialLine::PeerPresent() {
  if (!isPseudoTerminal) return true;
  // No events need to be asked for, as poll reports POLLHUP regardless. For a pseudo-terminal
  // peerSeen changes only here, so PeerSeen knows just what these calls have observed.
  pollfd entry = {fd, 0, 0};
  poll(&entry, 1, 0);
  const bool present = (entry.revents & POLLHUP) == 0;
  peerSeen = peerSeen || present;
  return present;
}

// A hung-up master makes poll return at once, so waiting on the descriptor would spin. Presence is
// checked in steps instead: a limit of 120 ms gives checks at about 0, 50, 100 and 120 ms.
void SerialLine::WaitForPeer(int timeoutMs) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  while (!StopRequested() && !PeerPresent() && SteadyClock::now() < deadline)
    SleepUntil(std::min(deadline, SteadyClock::now() + std::chrono::milliseconds(kPeerPollMs)));
}

void SerialLine::Discard() {
  // Bytes already taken from the descriptor wait here, out of reach of any flush of the kernel's
  // queues.
  pending.clear();
  std::uint8_t scratch[256];
  while (read(fd, scratch, sizeof scratch) > 0) {
  }
  if (isPseudoTerminal) {
    // What the telephone sent and nobody read waits in the slave's queue.
    const int slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave >= 0) {
      tcflush(slave, TCIOFLUSH);
      close(slave);
    }
  } else {
    tcflush(fd, TCIOFLUSH);
  }
}

bool SerialLine::ReadAvailable() {
  std::uint8_t buffer[512];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  // An empty or interrupted read is not an error and leaves the queue as it was. End of file and
  // other errors count as a closed line.
  if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EINTR);
  const auto now = SteadyClock::now();
  for (ssize_t i = 0; i < n; ++i) {
    if (pace) {
      // Bytes read together are spread out as if sent in sequence: three read at time t on an idle
      // line arrive at about t + 17, t + 33 and t + 50 ms. A later read continues from the last of
      // these if it is still ahead.
      lastArrival = std::max(lastArrival, now) + kByteTime;
      pending.emplace_back(buffer[i], lastArrival);
    } else {
      pending.emplace_back(buffer[i], now);
    }
  }
  return true;
}

Received SerialLine::TakePending(SteadyClock::time_point deadline, std::uint8_t& byte) {
  const auto arrival = pending.front().second;
  // The byte stays queued on a time-out. One due in 33 ms with a limit of 20 ms gives kTimeout
  // after 20 ms, and a later call can still take it.
  if (arrival > deadline) return SleepUntil(deadline) ? Received::kTimeout : Received::kClosed;
  if (!SleepUntil(arrival)) return Received::kClosed;
  byte = pending.front().first;
  pending.pop_front();
  return Received::kByte;
}

Received SerialLine::Receive(int timeoutMs, std::uint8_t& byte) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  while (!StopRequested()) {
    // Queued bytes come before any look at the descriptor, so what was read before a hang-up is
    // still delivered.
    if (!pending.empty()) return TakePending(deadline, byte);
    const short events = WaitFor(fd, POLLIN, deadline);
    // POLLIN is handled before POLLHUP because both can be set when the program writes its last
    // bytes and closes.
    if (events & POLLIN) {
      if (!ReadAvailable()) return Received::kClosed;
      if (!pending.empty()) continue;
    }
    if (events & (POLLHUP | POLLERR)) return Received::kClosed;
    if (events == 0) return StopRequested() ? Received::kClosed : Received::kTimeout;
  }
  return Received::kClosed;
}

// Returns false also when the line stays full for two seconds; part of the bytes may have gone out
// by then.
bool SerialLine::Send(std::span<const std::uint8_t> bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (StopRequested()) return false;
    std::size_t chunk = bytes.size() - sent;
    if (pace) {
      if (!SleepUntil(transmitFreeAt)) return false;
      chunk = 1;
    }
    const ssize_t n = write(fd, bytes.data() + sent, chunk);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      // Counting from now after a pause prevents a burst to catch up. The first byte of a message
      // on an idle line goes out at once, the next about 17 ms later.
      if (pace) transmitFreeAt = std::max(transmitFreeAt, SteadyClock::now()) + kByteTime;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    // The line is full: wait for room, but not for ever.
    const short events = WaitFor(fd, POLLOUT, SteadyClock::now() + std::chrono::seconds(2));
    if ((events & POLLOUT) == 0) return false;
  }
  return true;
}

}  // namespace type7402::vphone
