#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/termios_serial_driver.h"
#include "platform/time/monotonic_clock.h"
#include "platform/wait_source.h"
#include "support/read_calls.h"

namespace type7402 {
namespace {

constexpr std::uint16_t kRxSize = 4000;
constexpr std::uint16_t kTxSize = 2000;

// A pseudo-terminal pair: the driver opens the slave by its path, the test
// plays the telephone on the master and keeps a slave descriptor of its own
// to look at the line settings.
class PtyPair {
 public:
  PtyPair() {
    std::array<char, 64> name{};
    if (openpty(&master, &slave, name.data(), nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    path = name.data();
  }
  ~PtyPair() {
    CloseMaster();
    if (slave >= 0) close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
  termios Line() const {
    termios line{};
    EXPECT_EQ(tcgetattr(slave, &line), 0);
    return line;
  }
  // Reads from the master until `count` bytes came or `patience` passed.
  std::vector<std::uint8_t> ReadMaster(
      std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(1)) const {
    std::vector<std::uint8_t> bytes;
    const auto end = std::chrono::steady_clock::now() + patience;
    while (bytes.size() < count) {
      pollfd watch{master, POLLIN, 0};
      if (poll(&watch, 1, 10) <= 0) {
        if (std::chrono::steady_clock::now() >= end) break;
        continue;
      }
      std::array<std::uint8_t, 512> chunk{};
      const ssize_t got = read(master, chunk.data(), std::min(chunk.size(), count - bytes.size()));
      if (got > 0) bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    return bytes;
  }

  // Fills the kernel's buffer towards the master through the test's own
  // descriptor; how many bytes that took. The kernel moves pty data on to
  // the master side in the background, so a first EAGAIN can be followed by
  // room again: fill until a write made after a pause still finds no room.
  std::size_t FillTowardsMaster() const {
    EXPECT_EQ(fcntl(slave, F_SETFL, O_NONBLOCK), 0);
    std::size_t filler = 0;
    const std::array<std::uint8_t, 256> zeros{};
    for (bool tookMore = true; tookMore;) {
      tookMore = false;
      for (ssize_t n = 0; (n = write(slave, zeros.data(), zeros.size())) > 0;) {
        filler += n;
        tookMore = true;
      }
      if (tookMore) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return filler;
  }

  int master = -1;
  int slave = -1;
  std::string path;
};

class TermiosSerialDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.SetDevicePath(1, pty.path);
    driver.SetDevicePath(2, "");
  }
  std::uint8_t Open(std::uint8_t port = 1) {
    return driver.DriverOpen(port, kRxSize, kTxSize, 0, 0, buffers);
  }
  // Receives until `count` bytes came or a second passed, idling between polls.
  std::vector<std::uint8_t> ReceiveBytes(std::size_t count, std::uint8_t port = 1) {
    std::vector<std::uint8_t> bytes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
      std::uint8_t byte = 0;
      if (driver.DriverReceive(port, byte) == kDriverDone) {
        bytes.push_back(byte);
      } else {
        clock.IdleWait();
      }
    }
    return bytes;
  }

  PtyPair pty;
  WaitSources waits;
  MonotonicClock clock{waits};
  // The driver serves the link's waits here, which count ticks: every idle
  // wait also ends at the next tick boundary.
  const Clock::TickWait countingTicks{clock};
  std::array<std::uint8_t, 6004> buffers{};
  TermiosSerialDriver driver{waits};
};

TEST_F(TermiosSerialDriverTest, OpenSetsRaw600Baud8N1WithoutFlowControlAndKeepsStopBits) {
  termios before = pty.Line();
  before.c_cflag |= CSTOPB | CRTSCTS | PARENB;
  before.c_iflag |= IXON | IXOFF | ICRNL;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &before), 0);

  ASSERT_EQ(Open(), kDriverDone);
  const termios line = pty.Line();
  EXPECT_EQ(cfgetospeed(&line), B600);
  EXPECT_EQ(cfgetispeed(&line), B600);
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CRTSCTS), 0u);
  EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD | CSTOPB),
            static_cast<tcflag_t>(CLOCAL | CREAD | CSTOPB));
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
}

TEST_F(TermiosSerialDriverTest, BytesGoBothWaysInOrderUntranslated) {
  // The test-mode command, then the bytes a cooked line would alter or swallow.
  const std::vector<std::uint8_t> toPhone = {0xDF, 0xDF, 0xDF, 0x0A, 0x0D, 0x11, 0x13, 0x03, 0x00};
  const std::vector<std::uint8_t> fromPhone = {0xBB, 0x0D, 0x0A, 0x7F, 0x11, 0x13, 0x1A, 0xFF};
  ASSERT_EQ(Open(), kDriverDone);

  for (const std::uint8_t byte : toPhone) EXPECT_EQ(driver.DriverSend(1, byte), kDriverDone);
  EXPECT_EQ(pty.ReadMaster(toPhone.size()), toPhone);

  ASSERT_EQ(write(pty.master, fromPhone.data(), fromPhone.size()),
            static_cast<ssize_t>(fromPhone.size()));
  EXPECT_EQ(ReceiveBytes(fromPhone.size()), fromPhone);
  std::uint8_t byte = 0;
  EXPECT_EQ(driver.DriverReceive(1, byte), kDriverNoByte);
}

TEST_F(TermiosSerialDriverTest, QueuedBytesComeOutWithoutAReadEach) {
  ASSERT_EQ(Open(), kDriverDone);
  std::vector<std::uint8_t> fromPhone(40);
  for (std::size_t i = 0; i < fromPhone.size(); ++i) fromPhone[i] = static_cast<std::uint8_t>(i);
  ReadCallsSince(ReadCalls());  // takes the cost of counting first
  const std::uint64_t start = ReadCalls();
  ASSERT_EQ(write(pty.master, fromPhone.data(), fromPhone.size()),
            static_cast<ssize_t>(fromPhone.size()));
  EXPECT_EQ(ReceiveBytes(fromPhone.size()), fromPhone);
  std::uint8_t byte = 0;
  EXPECT_EQ(driver.DriverReceive(1, byte), kDriverNoByte);
  // One read a chunk the device hands over, and none for the empty queue after.
  EXPECT_LE(ReadCallsSince(start), 3u);
}

TEST_F(TermiosSerialDriverTest, BytesTheDeviceCannotTakeStayQueuedAndDrainFromTheIdleWait) {
  ASSERT_EQ(Open(), kDriverDone);
  const std::size_t filler = pty.FillTowardsMaster();

  std::vector<std::uint8_t> frame;
  for (int i = 0; i < 259; ++i) frame.push_back(static_cast<std::uint8_t>(i));
  for (const std::uint8_t byte : frame) ASSERT_EQ(driver.DriverSend(1, byte), kDriverDone);
  const std::uint16_t* status = nullptr;
  ASSERT_EQ(driver.DriverPortInfo(1, &status), kDriverDone);
  EXPECT_NE(*status & TermiosSerialDriver::kStatusTransmitQueued, 0);

  // The telephone reads everything while the program only idles.
  std::vector<std::uint8_t> seen;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (seen.size() < filler + frame.size() && std::chrono::steady_clock::now() < end) {
    const auto chunk = pty.ReadMaster(filler + frame.size() - seen.size(), {});
    seen.insert(seen.end(), chunk.begin(), chunk.end());
    clock.IdleWait();
  }
  ASSERT_EQ(seen.size(), filler + frame.size());
  EXPECT_EQ(std::vector<std::uint8_t>(seen.end() - 259, seen.end()), frame);
}

TEST_F(TermiosSerialDriverTest, AFullTransmitQueueRefusesBytesOnlyUntilTheLineTakesMore) {
  constexpr std::uint16_t kSmallQueue = 8;
  ASSERT_EQ(driver.DriverOpen(1, kRxSize, kSmallQueue, 0, 0, buffers), kDriverDone);
  const std::size_t filler = pty.FillTowardsMaster();
  for (std::uint8_t i = 0; i < kSmallQueue; ++i) ASSERT_EQ(driver.DriverSend(1, i), kDriverDone);
  // Refused, not dropped behind a success: the program retries it.
  EXPECT_EQ(driver.DriverSend(1, 0xEE), kDriverTransmitFull);
  const std::uint16_t* status = nullptr;
  ASSERT_EQ(driver.DriverPortInfo(1, &status), kDriverDone);
  EXPECT_NE(*status & TermiosSerialDriver::kStatusTransmitQueued, 0);

  // Once the telephone reads, a full queue makes room by flushing first.
  EXPECT_EQ(pty.ReadMaster(filler).size(), filler);
  EXPECT_EQ(driver.DriverSend(1, kSmallQueue), kDriverDone);
  std::vector<std::uint8_t> expected;
  for (std::uint8_t i = 0; i <= kSmallQueue; ++i) expected.push_back(i);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<std::uint8_t> seen;
  while (seen.size() < expected.size() && std::chrono::steady_clock::now() < end) {
    const auto chunk = pty.ReadMaster(expected.size() - seen.size(), {});
    seen.insert(seen.end(), chunk.begin(), chunk.end());
    clock.IdleWait();
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(*status & TermiosSerialDriver::kStatusTransmitQueued, 0);
}

TEST_F(TermiosSerialDriverTest, AFullReceiveQueueLeavesTheRestWaitingInTheDevice) {
  constexpr std::uint16_t kSmallQueue = 16;
  ASSERT_EQ(driver.DriverOpen(1, kSmallQueue, kTxSize, 0, 0, buffers), kDriverDone);
  std::vector<std::uint8_t> fromPhone(40);
  for (std::size_t i = 0; i < fromPhone.size(); ++i) fromPhone[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(write(pty.master, fromPhone.data(), fromPhone.size()),
            static_cast<ssize_t>(fromPhone.size()));

  // The queue fills; with it full the waits still block until the tick.
  clock.IdleWait();
  const std::uint16_t start = clock.Ticks();
  for (int i = 0; i < 3; ++i) clock.IdleWait();
  EXPECT_GE(static_cast<std::uint16_t>(clock.Ticks() - start), 2);

  EXPECT_EQ(ReceiveBytes(fromPhone.size()), fromPhone);
}

TEST_F(TermiosSerialDriverTest, StatusCodesForBadCalls) {
  std::array<std::uint8_t, 10> tooSmall{};
  std::uint8_t byte = 0;
  struct Case {
    const char* name;
    std::uint8_t status;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"open port 0", driver.DriverOpen(0, kRxSize, kTxSize, 0, 0, buffers), kDriverBadPort},
      {"open port 5", driver.DriverOpen(5, kRxSize, kTxSize, 0, 0, buffers), kDriverBadPort},
      {"open COM3", driver.DriverOpen(3, kRxSize, kTxSize, 0, 0, buffers), kDriverNoAddress},
      {"open COM2 without a device", Open(2), kDriverNoAddress},
      {"open with an empty queue", driver.DriverOpen(1, 0, kTxSize, 0, 0, buffers),
       kDriverInvalidArgument},
      {"open with too little memory", driver.DriverOpen(1, kRxSize, kTxSize, 0, 0, tooSmall),
       kDriverInvalidArgument},
      {"receive on a closed port", driver.DriverReceive(1, byte), kDriverPortNotOpen},
      {"send on a closed port", driver.DriverSend(1, 0xAB), kDriverPortNotOpen},
      {"close a closed port", driver.DriverClose(1), kDriverPortNotOpen},
      {"close port 9", driver.DriverClose(9), kDriverBadPort},
      {"open", Open(), kDriverDone},
      {"open again", Open(), kDriverAlreadyOpen},
      {"speed code 9", driver.DriverSetParam(1, kParamSpeed, 9), kDriverInvalidArgument},
      {"parity 5", driver.DriverSetParam(1, kParamParity, 5), kDriverInvalidArgument},
      {"data bits code 4", driver.DriverSetParam(1, kParamDataBits, 4), kDriverInvalidArgument},
      {"unknown parameter", driver.DriverSetParam(1, 7, 0), kDriverInvalidArgument},
      {"nothing received", driver.DriverReceive(1, byte), kDriverNoByte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status, c.expected);
  }
}

// A pseudo-terminal always runs 8 bits without parity, so only speed and
// the CTS handshake can be seen on it.
TEST_F(TermiosSerialDriverTest, SetParamChangesSpeedAndHandshake) {
  ASSERT_EQ(Open(), kDriverDone);
  ASSERT_EQ(driver.DriverSetParam(1, kParamSpeed, 7), kDriverDone);
  ASSERT_EQ(driver.DriverSetParam(1, kParamWaitCts, 1), kDriverDone);
  termios line = pty.Line();
  EXPECT_EQ(cfgetospeed(&line), B9600);
  EXPECT_NE(line.c_cflag & CRTSCTS, 0u);

  ASSERT_EQ(driver.DriverSetParam(1, kParamSpeed, 0), kDriverDone);
  ASSERT_EQ(driver.DriverSetParam(1, kParamWaitCts, 0), kDriverDone);
  line = pty.Line();
  EXPECT_EQ(cfgetospeed(&line), B110);
  EXPECT_EQ(line.c_cflag & CRTSCTS, 0u);
}

TEST_F(TermiosSerialDriverTest, TheSignalPathRestoresTheSettingsOfEveryOpenDevice) {
  PtyPair second;
  driver.SetDevicePath(2, second.path);
  std::array<std::uint8_t, 6004> secondBuffers{};
  termios before = pty.Line();
  cfsetospeed(&before, B9600);
  before.c_lflag |= ICANON | ECHO;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &before), 0);
  ASSERT_EQ(tcsetattr(second.slave, TCSANOW, &before), 0);
  ASSERT_EQ(Open(), kDriverDone);
  ASSERT_EQ(driver.DriverOpen(2, kRxSize, kTxSize, 0, 0, secondBuffers), kDriverDone);

  TermiosSerialDriver::RestoreDevicesAfterSignal();
  for (const PtyPair* pair : {&pty, &second}) {
    const termios after = pair->Line();
    EXPECT_EQ(cfgetospeed(&after), B9600);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
  }
}

TEST_F(TermiosSerialDriverTest, ASecondOpenOfTheSameDeviceFailsUntilClosed) {
  ASSERT_EQ(Open(), kDriverDone);
  driver.SetDevicePath(2, pty.path);
  EXPECT_NE(Open(2), kDriverDone);
  TermiosSerialDriver otherProgram(waits);
  otherProgram.SetDevicePath(1, pty.path);
  std::array<std::uint8_t, 6004> otherBuffers{};
  EXPECT_NE(otherProgram.DriverOpen(1, kRxSize, kTxSize, 0, 0, otherBuffers), kDriverDone);

  // The refused opens leave the holder's device exclusive.
  int exclusive = 0;
  ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_NE(exclusive, 0);

  ASSERT_EQ(driver.DriverClose(1), kDriverDone);
  EXPECT_EQ(otherProgram.DriverOpen(1, kRxSize, kTxSize, 0, 0, otherBuffers), kDriverDone);
}

TEST_F(TermiosSerialDriverTest, ADeviceAnotherProgramHoldsExclusivelyIsRefused) {
  // A terminal program that takes the device with TIOCEXCL but no lock.
  ASSERT_EQ(ioctl(pty.slave, TIOCEXCL), 0);
  EXPECT_EQ(Open(), kDriverAlreadyOpen);
  int exclusive = 0;
  ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_NE(exclusive, 0);
  ASSERT_EQ(ioctl(pty.slave, TIOCNXCL), 0);
  EXPECT_EQ(Open(), kDriverDone);
}

// A holder killed outright cannot clear its exclusive mark, and the device
// keeps it while the pseudo-terminal's master lives; its lock dies with it.
TEST_F(TermiosSerialDriverTest, TheMarkOfAKilledHolderIsTakenOver) {
  if (geteuid() != 0) GTEST_SKIP() << "only root opens a device that carries an exclusive mark";
  close(pty.slave);
  pty.slave = -1;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    TermiosSerialDriver held(waits);
    held.SetDevicePath(1, pty.path);
    std::array<std::uint8_t, 6004> heldBuffers{};
    const char opened =
        held.DriverOpen(1, kRxSize, kTxSize, 0, 0, heldBuffers) == kDriverDone ? 'y' : 'n';
    if (write(ready[1], &opened, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char opened = 0;
  ASSERT_EQ(read(ready[0], &opened, 1), 1);
  close(ready[0]);
  ASSERT_EQ(opened, 'y');
  EXPECT_NE(Open(), kDriverDone) << "a live holder keeps the device";
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);

  ASSERT_EQ(Open(), kDriverDone);
  TermiosSerialDriver otherProgram(waits);
  otherProgram.SetDevicePath(1, pty.path);
  std::array<std::uint8_t, 6004> otherBuffers{};
  EXPECT_NE(otherProgram.DriverOpen(1, kRxSize, kTxSize, 0, 0, otherBuffers), kDriverDone)
      << "the new holder has the device to itself";
  ASSERT_EQ(driver.DriverClose(1), kDriverDone);
  pty.slave = open(pty.path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(pty.slave, 0);
  int exclusive = 1;
  ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "a close leaves no mark";
}

TEST_F(TermiosSerialDriverTest, AFailedOpenKeepsTheDeviceAndTheReason) {
  struct Case {
    const char* name;
    std::string path;
    std::function<void()> before;
    int error;
  };
  const Case cases[] = {
      {"no such device", "/nonexistent/ttyS9", [] {}, ENOENT},
      {"not a terminal", "/dev/null", [] {}, ENOTTY},
      {"a directory", "/", [] {}, EISDIR},
      {"held by a program that does not lock", pty.path,
       [this] { ASSERT_EQ(ioctl(pty.slave, TIOCEXCL), 0); }, EBUSY},
      {"held by a program that locks", pty.path,
       [this] {
         ASSERT_EQ(ioctl(pty.slave, TIOCNXCL), 0);
         ASSERT_EQ(flock(pty.slave, LOCK_EX | LOCK_NB), 0);
       },
       EBUSY},
      {"no device for the port", "", [] {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver.SetDevicePath(1, c.path);
    c.before();
    EXPECT_NE(Open(), kDriverDone);
    const CallResult failure = driver.OpenFailure(1);
    EXPECT_EQ(failure.path, c.path);
    EXPECT_EQ(failure.error, c.error);
  }
  ASSERT_EQ(flock(pty.slave, LOCK_UN), 0);
  driver.SetDevicePath(1, pty.path);
  ASSERT_EQ(Open(), kDriverDone);
  EXPECT_EQ(driver.OpenFailure(1).path, "") << "a success leaves no reason behind";
  EXPECT_EQ(driver.OpenFailure(1).error, 0);
}

TEST_F(TermiosSerialDriverTest, CloseSendsWhatIsQueuedAndRestoresTheSettings) {
  termios before = pty.Line();
  cfsetospeed(&before, B9600);
  cfsetispeed(&before, B9600);
  before.c_lflag |= ICANON | ECHO;
  before.c_cflag |= CSTOPB;
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &before), 0);
  before = pty.Line();

  ASSERT_EQ(Open(), kDriverDone);
  const std::vector<std::uint8_t> endOfExchange = {0xBD, 0xCB, 0xC9, 0xC9, 0xCC, 0xCC};
  for (const std::uint8_t byte : endOfExchange) driver.DriverSend(1, byte);
  ASSERT_EQ(driver.DriverClose(1), kDriverDone);

  EXPECT_EQ(pty.ReadMaster(endOfExchange.size()), endOfExchange);
  const termios after = pty.Line();
  EXPECT_EQ(cfgetospeed(&after), B9600);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(TermiosSerialDriverTest, AClosedMasterGivesNoByteAndTheWaitStaysIdle) {
  ASSERT_EQ(Open(), kDriverDone);
  pty.CloseMaster();

  // The hang-up must not wake every wait: ten waits still take about ten ticks.
  std::uint8_t byte = 0;
  const std::uint16_t start = clock.Ticks();
  for (int i = 0; i < 10; ++i) {
    EXPECT_NE(driver.DriverReceive(1, byte), kDriverDone);
    clock.IdleWait();
  }
  EXPECT_GE(static_cast<std::uint16_t>(clock.Ticks() - start), 9);

  const std::uint16_t* status = nullptr;
  ASSERT_EQ(driver.DriverPortInfo(1, &status), kDriverDone);
  EXPECT_NE(*status & TermiosSerialDriver::kStatusDeviceLost, 0);
  EXPECT_NE(driver.DriverSend(1, 0xAB), kDriverDone);
  EXPECT_NE(driver.DriverReceive(1, byte), kDriverDone);

  const auto closeStart = std::chrono::steady_clock::now();
  EXPECT_EQ(driver.DriverClose(1), kDriverDone);
  EXPECT_LT(std::chrono::steady_clock::now() - closeStart, std::chrono::milliseconds(100));
}

// The driver as the program has it: the platform's clock installed, and no
// wait counting ticks unless a case starts one.
class SerialAtRestTest : public ::testing::Test {
 protected:
  struct Arrival {
    std::vector<std::uint8_t> bytes;
    int wakes = 0;       // idle waits that returned
    int emptyWakes = 0;  // of them, those after which no byte had come
    std::chrono::milliseconds longestLag{0};
  };

  void SetUp() override {
    driver.SetDevicePath(1, pty.path);
    ASSERT_EQ(driver.DriverOpen(1, kRxSize, kTxSize, 0, 0, buffers), kDriverDone);
  }
  // The telephone sends `count` bytes `spacing` apart while the test takes
  // them as the display emulator does: everything queued, then an idle wait.
  Arrival Stream(std::size_t count, std::chrono::milliseconds spacing) {
    using Steady = std::chrono::steady_clock;
    std::vector<Steady::time_point> sent(count);
    std::thread phone([&] {
      auto next = Steady::now();
      for (std::size_t i = 0; i < count; ++i) {
        std::this_thread::sleep_until(next);
        const auto byte = static_cast<std::uint8_t>(i);
        sent[i] = Steady::now();
        EXPECT_EQ(write(pty.master, &byte, 1), 1);
        next += spacing;
      }
    });
    Arrival arrival;
    const auto end = Steady::now() + spacing * count + std::chrono::seconds(2);
    bool afterWake = false;
    while (arrival.bytes.size() < count && Steady::now() < end) {
      std::uint8_t byte = 0;
      bool any = false;
      while (driver.DriverReceive(1, byte) == kDriverDone) {
        any = true;
        // The feeder stamps a byte just before writing it.
        const auto lag = std::chrono::duration_cast<std::chrono::milliseconds>(
            Steady::now() - sent[arrival.bytes.size()]);
        arrival.longestLag = std::max(arrival.longestLag, lag);
        arrival.bytes.push_back(byte);
      }
      if (afterWake && !any) ++arrival.emptyWakes;
      if (arrival.bytes.size() == count) break;
      clock.IdleWait();
      ++arrival.wakes;
      afterWake = true;
    }
    phone.join();
    return arrival;
  }
  static std::vector<std::uint8_t> Counting(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
  }

  PtyPair pty;
  WaitSources waits;
  MonotonicClock clock{waits};
  std::array<std::uint8_t, 6004> buffers{};
  TermiosSerialDriver driver{waits, &clock};
};

TEST_F(SerialAtRestTest, AStreamAtRestIsGatheredIntoFewWakeUps) {
  // 40 bytes over 200 ms: about one wake-up per 50 ms, each byte at most
  // that late (and some slack for a loaded machine).
  const Arrival arrival = Stream(40, std::chrono::milliseconds(5));
  EXPECT_EQ(arrival.bytes, Counting(40));
  EXPECT_LE(arrival.wakes, 12);
  EXPECT_LT(arrival.longestLag, std::chrono::milliseconds(150));
}

// Whether a byte is seen at once is what the idle wait is told to watch,
// not how a feeder thread happens to be scheduled: while a wait counts
// ticks the device is watched for every byte, and a gathering that runs
// when such a wait begins is cut short.
TEST_F(SerialAtRestTest, AWaitCountingTicksSeesEveryByteAtOnce) {
  // Two bytes at a time always come close together, however late they are.
  const auto pairArrives = [this] {
    const std::array<std::uint8_t, 2> pair{0x41, 0x42};
    ASSERT_EQ(write(pty.master, pair.data(), pair.size()), 2);
    std::size_t got = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got < pair.size() && std::chrono::steady_clock::now() < end) {
      std::uint8_t byte = 0;
      if (driver.DriverReceive(1, byte) == kDriverDone) {
        ++got;
      } else {
        clock.IdleWait();
      }
    }
    ASSERT_EQ(got, pair.size());
  };
  const auto deviceInterest = [this] {
    const std::span<WaitSource* const> sources = waits.Sources();
    EXPECT_EQ(sources.size(), 1u) << "the open port is the only source";
    return sources.empty() ? WaitInterest{} : sources.front()->Interest();
  };

  pairArrives();
  pairArrives();
  ASSERT_FALSE(deviceInterest().wantsRead) << "at rest, close bytes are left to gather";
  const Clock::TickWait counting(clock);
  WaitInterest interest = deviceInterest();
  EXPECT_TRUE(interest.wantsRead);
  EXPECT_FALSE(interest.deadlineMs.has_value());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    pairArrives();
    interest = deviceInterest();
    EXPECT_TRUE(interest.wantsRead);
    EXPECT_FALSE(interest.deadlineMs.has_value());
  }
}

// The end of a gathering that found nothing is no wake-up: the wait goes on
// with the device watched, and returns with the next byte.
TEST_F(SerialAtRestTest, AGatheringThatFindsNothingEndsNoWait) {
  ASSERT_EQ(Stream(20, std::chrono::milliseconds(2)).bytes, Counting(20));
  const std::span<WaitSource* const> sources = waits.Sources();
  ASSERT_EQ(sources.size(), 1u);
  ASSERT_FALSE(sources.front()->Interest().wantsRead) << "a gathering runs";
  const auto start = std::chrono::steady_clock::now();
  std::thread phone([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::uint8_t byte = 0x41;
    EXPECT_EQ(write(pty.master, &byte, 1), 1);
  });
  clock.IdleWait();
  const auto waited = std::chrono::steady_clock::now() - start;
  phone.join();
  std::uint8_t byte = 0;
  EXPECT_EQ(driver.DriverReceive(1, byte), kDriverDone) << "the wait returned with the byte";
  EXPECT_EQ(byte, 0x41);
  EXPECT_GE(waited, std::chrono::milliseconds(300));
}

TEST_F(SerialAtRestTest, LoneBytesAreTakenAsTheyComeWithoutAnEmptyWakeUp) {
  // Bytes further apart than the gathering's span: a gathering after each
  // would end in a wake-up that finds nothing.
  const Arrival arrival = Stream(4, std::chrono::milliseconds(100));
  EXPECT_EQ(arrival.bytes, Counting(4));
  EXPECT_LE(arrival.emptyWakes, 1);
}

}  // namespace
}  // namespace type7402
