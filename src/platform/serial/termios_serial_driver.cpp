#include "platform/serial/termios_serial_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/remote_port_url.h"
#include "platform/base/unique_fd.h"
#include "platform/files/path_names.h"
#include "platform/serial/queued_serial_port.h"
#include "platform/serial/remote_serial_port.h"
#include "platform/time/monotonic_clock.h"
#include "platform/wait_source.h"

namespace type7402 {
namespace {

constexpr std::uint64_t kCloseDrainNs = 1'000'000'000;
constexpr long kOutputPollNs = 10'000'000;
// How long bytes are left to gather in the device at rest (see Gathering),
// and the shorter span while they are shown as they come: a change that
// reaches the screen within 50 ms of its byte looks immediate, and the span
// leaves more than its own length for the wake, the frame, the terminal and
// a busy machine (whose delays alone came near 30 ms).
constexpr std::uint64_t kGatherNs = 50'000'000;
constexpr std::uint64_t kShownGatherNs = 20'000'000;
constexpr std::uint64_t kNsPerMs = 1'000'000;
// Close fetches in a row (see Fetch) after which a gathering starts.
constexpr int kCloseFetchesToGather = 2;
// Unix98 pseudo-terminal slaves; their modem-line ioctls fail with ENOTTY.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

constexpr std::array<speed_t, 9> kSpeeds = {B110,  B150,  B300,  B600,  B1200,
                                            B2400, B4800, B9600, B19200};
constexpr std::uint8_t kParityNone = 0;
constexpr std::uint8_t kParityOdd = 1;
constexpr std::uint8_t kParityEven = 2;
constexpr std::uint8_t kParityMark = 3;
constexpr std::uint8_t kParitySpace = 4;
constexpr std::array<tcflag_t, 4> kDataBits = {CS5, CS6, CS7, CS8};

// The errors after which the device is gone for good (an unplugged adapter,
// the far side of a pseudo-terminal closed).
bool DeviceGone(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == EPIPE;
}

termios RawLine(termios line) {
  line.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF | IXANY | INPCK);
  line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Stop bits (CSTOPB) stay as the device had them.
  line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CRTSCTS);
  line.c_cflag |= CS8 | CREAD | CLOCAL;
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  cfsetispeed(&line, B600);
  cfsetospeed(&line, B600);
  return line;
}

// The open devices and their original settings, where a signal handler can
// reach them. A slot's settings are written before its descriptor is
// published and the descriptor is withdrawn before the settings are restored
// normally, so a handler never sees half a slot.
struct SignalSlot {
  volatile std::sig_atomic_t fd = -1;
  termios original{};
};
constexpr std::size_t kSignalSlots = 8;
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): a signal
// handler can reach only static storage.
std::array<SignalSlot, kSignalSlots> signalSlots;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

SignalSlot* PublishForSignals(int fd, const termios& original) {
  for (SignalSlot& slot : signalSlots) {
    if (slot.fd >= 0) continue;
    slot.original = original;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.fd = fd;
    return &slot;
  }
  return nullptr;
}

bool IsPseudoTerminal(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  const unsigned deviceMajor = major(info.st_rdev);
  return deviceMajor >= kPtySlaveMajorFirst && deviceMajor <= kPtySlaveMajorLast;
}

// Whether the terminal device behind `fd` is open anywhere else: in another
// process, or under another descriptor of this one.
bool OpenElsewhere(int fd) {
  struct stat own {};
  if (fstat(fd, &own) != 0) return false;
  const std::string self = std::to_string(getpid());
  const std::string ownFd = std::to_string(fd);
  for (const std::string& pid : DirectoryNames("/proc")) {
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string fdDirectory = "/proc/" + pid + "/fd";
    for (const std::string& open : DirectoryNames(fdDirectory)) {
      if (pid == self && open == ownFd) continue;
      struct stat other {};
      if (stat(JoinPath(fdDirectory, open).c_str(), &other) == 0 && S_ISCHR(other.st_mode) &&
          other.st_rdev == own.st_rdev) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// One open port: the device with its lock and saved settings, and the two
// queues in the caller's memory. Watched by the idle wait while open.
class TermiosSerialDriver::PortDevice final : public QueuedSerialPort {
 public:
  PortDevice(UniqueFd fd, termios givenOriginal, std::span<std::uint8_t> rx,
             std::span<std::uint8_t> tx)
      : QueuedSerialPort(rx, tx), device(std::move(fd)), original(givenOriginal) {}

  // Opens, locks and configures the device; null with the status and the
  // errno of the call that failed (0 when none did) on failure.
  static std::unique_ptr<PortDevice> Open(WaitSources& waits, const std::string& path,
                                          std::span<std::uint8_t> rx, std::span<std::uint8_t> tx,
                                          std::uint8_t& status, int& error);
  // Drains for at most a second, gives the device its settings back, unlocks.
  void Close() override;

  // Read while the receive queue has room and no gathering runs; the end of
  // a gathering is the deadline.
  WaitInterest Interest() const override;
  void OnReady(bool readable, bool writable) override {
    if (readable) {
      drained = false;
      if (Fetch() == 0) CheckHangUp();
    }
    if (writable) Flush();
    NoteInterest();
    UpdateStatus();
  }

  std::uint8_t Receive(std::uint8_t& byte) override;
  std::uint8_t SetParam(std::uint8_t param, std::uint8_t value) override;
  void SetTickClock(const Clock* tickClock) override { clock = tickClock; }
  void SetShownAsTheyCome(bool shown) override { gatherNs = shown ? kShownGatherNs : kGatherNs; }

 private:
  // Moves what the device has into the receive queue; the count moved.
  std::size_t Pull();
  // Pull, and at rest the start of a gathering when it found bytes.
  std::size_t Fetch();
  // At rest, while nothing counts ticks, no one waits on the telephone's
  // bytes as they come: only the display model takes them, and at most the
  // panel shows them. So once bytes come close together the device is left
  // unwatched for gatherNs and read once when that ends: a display streaming
  // at the line's 60 bytes a second costs a wake-up every 50 ms (20 ms while
  // shown) instead of one per byte. A wait that counts ticks (every exchange
  // with the telephone) sees each byte at once again.
  bool Gathering() const { return GatherLeftNs() != 0; }
  // What is left of a gathering that runs, in nanoseconds; 0 when none does.
  // The clock is read only while one may run.
  std::uint64_t GatherLeftNs() const;
  std::size_t WriteRun(std::span<const std::uint8_t> run) override;
  // While a gathering runs, or once it has ended, the device may hold bytes
  // that only a Receive fetches.
  bool MayHoldMore() const override { return gatherEndNs != 0; }
  // Tells the waits when what Interest answers from has changed; called
  // wherever it may have.
  void NoteInterest() override;
  void CheckHangUp();
  void MarkLost();

  UniqueFd device;
  termios original{};
  // When the current gathering ends (monotonic ns); 0 while there is none.
  std::uint64_t gatherEndNs = 0;
  std::uint64_t gatherNs = kGatherNs;
  // When the last fetch found bytes, and how many fetches in a row found
  // them less than kGatherNs after the one before.
  std::uint64_t lastFetchNs = 0;
  int closeFetches = 0;
  // What Interest answers from, as NoteInterest last found it.
  struct InterestState {
    bool lost = false;
    bool full = false;
    bool sending = false;
    bool gathering = false;
    friend bool operator==(const InterestState&, const InterestState&) = default;
  };
  InterestState interestState;
  const Clock* clock = nullptr;
  SignalSlot* signalSlot = nullptr;
  std::unique_ptr<WaitRegistration> registration;
};

std::unique_ptr<TermiosSerialDriver::PortDevice> TermiosSerialDriver::PortDevice::Open(
    WaitSources& waits, const std::string& path, std::span<std::uint8_t> rx,
    std::span<std::uint8_t> tx, std::uint8_t& status, int& error) {
  status = kDriverInvalidArgument;
  error = 0;
  // Keeps the errno of the call that failed.
  const auto failed = [&error] {
    error = errno;
    return nullptr;
  };
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EBUSY) status = kDriverAlreadyOpen;
    return failed();
  }
  UniqueFd guard(fd);
  termios saved{};
  if (!isatty(fd) || tcgetattr(fd, &saved) != 0) return failed();
  // Exclusivity is the flock: it holds against root and dies with its
  // holder. TIOCEXCL, set once the lock is won, keeps out programs that do
  // not lock; the flag outlives a holder killed outright (the device stays
  // while anything else, a pseudo-terminal's master for one, keeps it), so
  // a flag found on a device whose lock was free is the mark of a dead
  // holder and is taken over. Only a program that still has the device
  // open without locking it keeps it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    status = kDriverAlreadyOpen;
    // Another program's lock reads "Device or resource busy", as the
    // exclusive flag does, not the lock call's "try again".
    error = errno == EWOULDBLOCK ? EBUSY : errno;
    return nullptr;
  }
  int exclusive = 0;
  if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0 && OpenElsewhere(fd)) {
    status = kDriverAlreadyOpen;
    error = EBUSY;
    return nullptr;
  }
  if (ioctl(fd, TIOCEXCL) != 0) return failed();
  const termios raw = RawLine(saved);
  bool ready = tcsetattr(fd, TCSANOW, &raw) == 0;
  if (ready) {
    const int lines = TIOCM_DTR | TIOCM_RTS;
    ready = ioctl(fd, TIOCMBIS, &lines) == 0 || (errno == ENOTTY && IsPseudoTerminal(fd));
  }
  if (!ready) {
    error = errno;
    tcsetattr(fd, TCSANOW, &saved);
    ioctl(fd, TIOCNXCL);
    return nullptr;
  }
  // The receive queue starts empty, as a freshly opened port's does.
  tcflush(fd, TCIFLUSH);
  auto port = std::make_unique<PortDevice>(std::move(guard), saved, rx, tx);
  port->signalSlot = PublishForSignals(fd, saved);
  port->registration = std::make_unique<WaitRegistration>(waits, port.get());
  status = kDriverDone;
  return port;
}

void TermiosSerialDriver::PortDevice::Close() {
  const int fd = device.Get();
  const std::uint64_t deadline = MonotonicClock::NowNs() + kCloseDrainNs;
  while (!lost && !queued.Empty() && MonotonicClock::NowNs() < deadline) {
    pollfd watch{fd, POLLOUT, 0};
    const auto leftMs = static_cast<int>((deadline - MonotonicClock::NowNs()) / 1'000'000);
    if (poll(&watch, 1, leftMs) > 0) Flush();
  }
  // Then let the kernel's own output buffer reach the line, within the same second.
  int pending = 0;
  while (!lost && ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0 &&
         MonotonicClock::NowNs() < deadline) {
    const timespec pause{0, kOutputPollNs};
    nanosleep(&pause, nullptr);
  }
  registration.reset();
  if (signalSlot != nullptr) signalSlot->fd = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  tcsetattr(fd, TCSANOW, &original);
  ioctl(fd, TIOCNXCL);
  flock(fd, LOCK_UN);
  queued.Clear();
  received.Clear();
}

std::size_t TermiosSerialDriver::PortDevice::Pull() {
  std::size_t moved = 0;
  while (!lost && !received.Full()) {
    const std::span<std::uint8_t> room = received.FreeRun();
    const ssize_t got = read(device.Get(), room.data(), room.size());
    if (got > 0) {
      received.Commit(static_cast<std::size_t>(got));
      moved += static_cast<std::size_t>(got);
      // A terminal read gives what is there: less than asked means the
      // device is empty now. A full run may leave more behind, or only the
      // ring's end was reached.
      if (static_cast<std::size_t>(got) < room.size()) {
        drained = true;
        break;
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // With VMIN and VTIME 0 an empty line reads as 0, not EAGAIN.
    if (got == 0) drained = true;
    if (got < 0 && DeviceGone(errno)) MarkLost();
    break;
  }
  return moved;
}

std::size_t TermiosSerialDriver::PortDevice::Fetch() {
  const std::size_t moved = Pull();
  gatherEndNs = 0;
  if (moved == 0) return 0;
  const std::uint64_t now = MonotonicClock::NowNs();
  // Bytes further apart than kGatherNs (a slow scroll, a lone escape pair)
  // are each taken at once: gathering them would only add a wake-up that
  // finds nothing. A fetch is close when it found several bytes or came
  // less than kGatherNs after the last; gathering starts with the
  // kCloseFetchesToGather-th close one in a row.
  const bool close = moved > 1 || now - lastFetchNs < kGatherNs;
  closeFetches = close ? closeFetches + 1 : 0;
  lastFetchNs = now;
  const bool atRest = clock != nullptr && !clock->CountingTicks();
  if (atRest && closeFetches >= kCloseFetchesToGather) gatherEndNs = now + gatherNs;
  return moved;
}

std::uint64_t TermiosSerialDriver::PortDevice::GatherLeftNs() const {
  if (gatherEndNs == 0 || clock == nullptr || clock->CountingTicks()) return 0;
  const std::uint64_t now = MonotonicClock::NowNs();
  return gatherEndNs > now ? gatherEndNs - now : 0;
}

WaitInterest TermiosSerialDriver::PortDevice::Interest() const {
  WaitInterest interest;
  interest.fd = lost ? -1 : device.Get();
  interest.wantsRead = !received.Full();
  interest.wantsWrite = !queued.Empty();
  // Without a gathering the answer changes only with what NoteInterest
  // looks at, which tells the waits when it does.
  interest.standing = gatherEndNs == 0;
  // While a gathering runs the device is left unwatched until it ends.
  const std::uint64_t leftNs = GatherLeftNs();
  if (leftNs == 0) return interest;
  interest.wantsRead = false;
  // Rounded up: a wait that ended before the gathering would only wait again.
  interest.deadlineMs = static_cast<std::uint32_t>((leftNs + kNsPerMs - 1) / kNsPerMs);
  // What gathered is read when the wait sees it, as any byte.
  interest.deadlineWatchesAgain = true;
  return interest;
}

void TermiosSerialDriver::PortDevice::NoteInterest() {
  const InterestState now{lost, received.Full(), !queued.Empty(), gatherEndNs != 0};
  if (now == interestState) return;
  interestState = now;
  InterestMoved();
}

// Poll reported the device but it had nothing to read: a hung-up terminal
// reads as empty for ever, so ask whether that is what happened.
void TermiosSerialDriver::PortDevice::CheckHangUp() {
  pollfd watch{device.Get(), POLLIN, 0};
  if (poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    MarkLost();
  }
}

std::size_t TermiosSerialDriver::PortDevice::WriteRun(std::span<const std::uint8_t> run) {
  for (;;) {
    const ssize_t sent = write(device.Get(), run.data(), run.size());
    if (sent > 0) return static_cast<std::size_t>(sent);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) MarkLost();
    return 0;
  }
}

void TermiosSerialDriver::PortDevice::MarkLost() {
  lost = true;
  queued.Clear();
}

std::uint8_t TermiosSerialDriver::PortDevice::Receive(std::uint8_t& byte) {
  // Bytes already queued are taken without asking the device; an empty
  // queue is filled only when the device may hold more than at the last
  // look (the idle wait reports it readable, and waits wherever a fetch
  // found nothing), so draining the queue costs no read per byte. A
  // gathering that has ended, or that a wait counting ticks cut short, may
  // have left bytes in the device; that matters, and the clock is read for
  // it, only once the queue is empty.
  // Only a fetch or taking from a full queue changes what Interest says.
  bool interestMayMove = received.Full();
  if (received.Empty()) {
    if (gatherEndNs != 0 && !Gathering()) {
      gatherEndNs = 0;
      drained = false;
    }
    if (!drained) {
      Fetch();
      interestMayMove = true;
    }
  }
  std::uint8_t status = kDriverNoByte;
  if (!received.Empty()) {
    byte = received.Pop();
    status = kDriverDone;
  }
  if (interestMayMove) NoteInterest();
  UpdateStatus();
  return status;
}

std::uint8_t TermiosSerialDriver::PortDevice::SetParam(std::uint8_t param, std::uint8_t value) {
  termios line{};
  if (lost || tcgetattr(device.Get(), &line) != 0) return kDriverInvalidArgument;
  switch (param) {
    case kParamSpeed:
      if (value >= kSpeeds.size()) return kDriverInvalidArgument;
      cfsetispeed(&line, kSpeeds[value]);
      cfsetospeed(&line, kSpeeds[value]);
      break;
    case kParamParity: {
      tcflag_t parity = 0;
      switch (value) {
        case kParityNone:
          break;
        case kParityOdd:
          parity = PARENB | PARODD;
          break;
        case kParityEven:
          parity = PARENB;
          break;
        case kParityMark:
          parity = PARENB | PARODD | CMSPAR;
          break;
        case kParitySpace:
          parity = PARENB | CMSPAR;
          break;
        default:
          return kDriverInvalidArgument;
      }
      line.c_cflag = (line.c_cflag & ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR)) | parity;
      break;
    }
    case kParamDataBits:
      if (value >= kDataBits.size()) return kDriverInvalidArgument;
      line.c_cflag = (line.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | kDataBits[value];
      break;
    case kParamWaitCts:
      if (value > 1) return kDriverInvalidArgument;
      if (value == 1) {
        line.c_cflag |= CRTSCTS;
      } else {
        line.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
      }
      break;
    default:
      return kDriverInvalidArgument;
  }
  return tcsetattr(device.Get(), TCSANOW, &line) == 0 ? kDriverDone : kDriverInvalidArgument;
}

void TermiosSerialDriver::RestoreDevicesAfterSignal() {
  for (const SignalSlot& slot : signalSlots) {
    const int fd = slot.fd;
    if (fd < 0) continue;
    // What is still queued for the telephone would hold the close.
    tcflush(fd, TCOFLUSH);
    tcsetattr(fd, TCSANOW, &slot.original);
    ioctl(fd, TIOCNXCL);
  }
}

TermiosSerialDriver::TermiosSerialDriver(WaitSources& givenWaits, const Clock* tickClock)
    : devicePaths{"/dev/ttyS0", "/dev/ttyS1", "", ""}, waits(givenWaits), clock(tickClock) {}

TermiosSerialDriver::~TermiosSerialDriver() {
  for (std::uint8_t port = 1; port <= kPortCount; ++port) DriverClose(port);
}

void TermiosSerialDriver::SetDevicePath(std::uint8_t port, std::string path) {
  if (port >= 1 && port <= kPortCount) devicePaths[port - 1] = std::move(path);
}

// Inline: every look for a received byte goes through it.
inline std::uint8_t TermiosSerialDriver::Lookup(std::uint8_t port,
                                                SerialPortDevice*& device) const {
  device = nullptr;
  if (port < 1 || port > kPortCount) return kDriverBadPort;
  device = ports[port - 1].get();
  return device != nullptr ? kDriverDone : kDriverPortNotOpen;
}

std::uint8_t TermiosSerialDriver::DriverOpen(std::uint8_t port, std::uint16_t rxSize,
                                             std::uint16_t txSize, std::uint8_t /*irq*/,
                                             std::uint16_t /*ioAddress*/,
                                             std::span<std::uint8_t> buffers) {
  if (port < 1 || port > kPortCount) return kDriverBadPort;
  lineFailures[port - 1].clear();
  openFailures[port - 1] = CallResult::PathOnly(devicePaths[port - 1]);
  if (ports[port - 1] != nullptr) return kDriverAlreadyOpen;
  if (devicePaths[port - 1].empty()) return kDriverNoAddress;
  if (rxSize == 0 || txSize == 0 || buffers.size() < std::size_t{rxSize} + txSize) {
    return kDriverInvalidArgument;
  }
  if (IsRemotePort(devicePaths[port - 1])) {
    RemoteSerialPort::Failure failure;
    UniqueFd connected;
    if (adoptedUrl == devicePaths[port - 1]) connected = std::move(adoptedSocket);
    adoptedSocket.Reset();
    ports[port - 1] =
        RemoteSerialPort::Open(waits, devicePaths[port - 1], buffers.first(rxSize),
                               buffers.subspan(rxSize, txSize), failure, std::move(connected));
    if (ports[port - 1] == nullptr) {
      openFailures[port - 1] =
          CallResult::Refused(failure.reason, devicePaths[port - 1], failure.error);
      return kDriverInvalidArgument;
    }
    openFailures[port - 1] = CallResult{};
    return kDriverDone;
  }
  std::uint8_t status = kDriverDone;
  int error = 0;
  ports[port - 1] = PortDevice::Open(waits, devicePaths[port - 1], buffers.first(rxSize),
                                     buffers.subspan(rxSize, txSize), status, error);
  openFailures[port - 1].error = error;
  if (status == kDriverDone) {
    openFailures[port - 1] = CallResult{};
    ports[port - 1]->SetTickClock(clock);
    ports[port - 1]->SetShownAsTheyCome(shownAsTheyCome);
  }
  return status;
}

std::string TermiosSerialDriver::DevicePath(std::uint8_t port) const {
  if (port < 1 || port > kPortCount) return {};
  return devicePaths[port - 1];
}

std::string TermiosSerialDriver::LineFailure(std::uint8_t port) const {
  SerialPortDevice* device = nullptr;
  if (Lookup(port, device) == kDriverDone) return device->LineFailure();
  return port >= 1 && port <= kPortCount ? lineFailures[port - 1] : std::string();
}

std::string TermiosSerialDriver::SlowNetwork(std::uint8_t port) {
  SerialPortDevice* device = nullptr;
  return Lookup(port, device) == kDriverDone ? device->SlowNetwork() : std::string();
}

CallResult TermiosSerialDriver::OpenFailure(std::uint8_t port) const {
  if (port < 1 || port > kPortCount) return {};
  return openFailures[port - 1];
}

std::uint8_t TermiosSerialDriver::DriverPortInfo(std::uint8_t port,
                                                 const std::uint16_t** statusWord) {
  SerialPortDevice* device = nullptr;
  const std::uint8_t status = Lookup(port, device);
  if (status == kDriverDone && statusWord != nullptr) *statusWord = device->StatusWord();
  return status;
}

std::uint8_t TermiosSerialDriver::DriverSetParam(std::uint8_t port, std::uint8_t param,
                                                 std::uint8_t value) {
  SerialPortDevice* device = nullptr;
  const std::uint8_t status = Lookup(port, device);
  return status == kDriverDone ? device->SetParam(param, value) : status;
}

std::uint8_t TermiosSerialDriver::DriverSend(std::uint8_t port, std::uint8_t byte) {
  SerialPortDevice* device = nullptr;
  const std::uint8_t status = Lookup(port, device);
  return status == kDriverDone ? device->Send(byte) : status;
}

std::uint8_t TermiosSerialDriver::DriverReceive(std::uint8_t port, std::uint8_t& byte) {
  SerialPortDevice* device = nullptr;
  const std::uint8_t status = Lookup(port, device);
  return status == kDriverDone ? device->Receive(byte) : status;
}

void TermiosSerialDriver::AdoptConnection(const std::string& url, UniqueFd socket) {
  adoptedUrl = url;
  adoptedSocket = std::move(socket);
}

void TermiosSerialDriver::SetShownAsTheyCome(bool shown) {
  shownAsTheyCome = shown;
  for (const std::unique_ptr<SerialPortDevice>& device : ports) {
    if (device) device->SetShownAsTheyCome(shown);
  }
}

std::uint8_t TermiosSerialDriver::DriverClose(std::uint8_t port) {
  SerialPortDevice* device = nullptr;
  const std::uint8_t status = Lookup(port, device);
  if (status != kDriverDone) return status;
  // Why the line went stays to be told after the port is let go.
  lineFailures[port - 1] = device->LineFailure();
  device->Close();
  ports[port - 1].reset();
  return kDriverDone;
}

}  // namespace type7402
