// Side-by-side performance figures of the program against the virtual
// telephone, each beside an anchor measured in the same run:
//
//   idle      silent line, resting at edit form 1, in an open menu and in a
//             dialog: wake-ups per second (growth of voluntary context
//             switches) and CPU share of wall time (from /proc/PID/schedstat),
//             beside picocom on a silent line of its own.
//   stream    display bytes at the line's 60 bytes a second: CPU beside
//             picocom on the same stream, and system calls per received byte
//             (strace -c -f) beside picocom's.
//   panel     two display streams (the virtual telephone's script, and a
//             cycle in which every byte changes the display) to programs in
//             80 x 30 and 80 x 25 and to picocom: terminal bytes, CPU and
//             instructions per display byte; the latency from each byte on
//             the line to the screen on four schedules, beside picocom's.
//   screen    first complete screen (edit form 1 and the menu bar) from exec,
//             without /E beside the same with /E; --version beside picocom's
//             --help; peak resident memory after a Read.
//   exchange  every telephone operation against a telephone that answers at
//             once and one that paces at 600 baud, its wire time beside the
//             floor the protocol's own waits set (the arithmetic is printed);
//             and against the one that answers at once served by ser2net on
//             127.0.0.1 as rfc2217://, when ser2net is installed.
//   reads     read(2) calls per description file at start beside one per
//             64 KiB plus one.
//
// Each figure is the median of the runs (3 by default, --runs=N); --quick
// does one short run of everything for CI (of the exchanges, a Read and an
// ESN, and on the paced line the ESN only). The telephone's line is relayed
// through this process so that every byte is seen with its time.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/display/phone_char_table.h"
#include "phone_process.h"
#include "platform/base/cp437.h"
#include "platform/base/utf8.h"
#include "platform/time/monotonic_clock.h"
#include "terminal_driver.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The PC timer: 1193182 Hz divided by 65536, on CLOCK_MONOTONIC (which the
// steady clock reads), as the program's clock derives it.
constexpr std::uint64_t kTimerHz = 1193182;
constexpr std::uint64_t kTimerDivisor = 65536;
constexpr double kTickMs = 1000.0 * kTimerDivisor / kTimerHz;
constexpr std::int64_t kByteNs = 1'000'000'000 / 60;  // 600 baud, 10 bits a byte
constexpr int kDelayFactorMs = 18;                    // the default /D pause factor
constexpr int kShortFrame = 30;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch())
      .count();
}

std::uint64_t TickAt(std::int64_t ns) {
  return type7402::MonotonicClock::TicksAt(static_cast<std::uint64_t>(ns));
}

std::int64_t TickStart(std::uint64_t tick) {
  return static_cast<std::int64_t>(type7402::MonotonicClock::TickStartNs(tick));
}

// The n-th tick boundary after `ns`.
std::int64_t AfterTicks(std::int64_t ns, std::uint64_t n) { return TickStart(TickAt(ns) + n); }

double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

constexpr const char* kErrorTitle = " ERROR ";

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "perf_runner: %s\n", why.c_str());
  std::exit(1);
}

void MakeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return;
  cfmakeraw(&settings);
  tcsetattr(fd, TCSANOW, &settings);
}

// A pseudo-terminal whose slave a program opens as its serial device; this
// side writes and reads the master.
struct Line {
  Line() {
    std::array<char, 128> name{};
    if (openpty(&master, &slave, name.data(), nullptr, nullptr) != 0) Fail("openpty failed");
    MakeRaw(slave);
    fcntl(master, F_SETFL, O_NONBLOCK);
    path = name.data();
  }
  ~Line() {
    close(master);
    close(slave);
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  // Reads and forgets what the far side wrote.
  void Drain() const {
    std::array<char, 512> scratch{};
    while (read(master, scratch.data(), scratch.size()) > 0) {
    }
  }

  int master = -1;
  int slave = -1;
  std::string path;
};

// The full path of a tool on PATH, empty when there is none.
std::string FindTool(const char* name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// CPU time and voluntary context switches of a process so far.
struct ProcessSample {
  std::int64_t atNs = 0;
  std::uint64_t cpuNs = 0;
  std::uint64_t voluntary = 0;
};

ProcessSample Sample(int pid) {
  ProcessSample sample;
  sample.atNs = NowNs();
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  schedstat >> sample.cpuNs;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      sample.voluntary = std::stoull(line.substr(line.find(':') + 1));
    }
  }
  return sample;
}

struct Usage {
  double cpuPercent = 0;
  double wakeupsPerSecond = 0;
};

Usage Between(const ProcessSample& from, const ProcessSample& to) {
  const double wallNs = static_cast<double>(to.atNs - from.atNs);
  return Usage{100.0 * static_cast<double>(to.cpuNs - from.cpuNs) / wallNs,
               static_cast<double>(to.voluntary - from.voluntary) * 1e9 / wallNs};
}

// System calls a process makes in `seconds`, counted by strace -c -f.
std::uint64_t CountSyscalls(const std::string& stracePath, int pid, double seconds) {
  char pattern[] = "/tmp/perf-runner-strace-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) Fail("cannot create a temporary file");
  close(fd);
  const pid_t tracer = fork();
  if (tracer == 0) {
    const std::string target = std::to_string(pid);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
    execl(stracePath.c_str(), "strace", "-c", "-f", "-o", pattern, "-p", target.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Sleep(static_cast<int>(seconds * 1000));
  kill(tracer, SIGINT);
  int status = 0;
  waitpid(tracer, &status, 0);
  std::ifstream report(pattern);
  std::uint64_t calls = 0;
  for (std::string line; std::getline(report, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (!fields.empty() && fields.back() == "total" && fields.size() >= 4) {
      calls = std::stoull(fields[3]);
    }
  }
  std::filesystem::remove(pattern);
  return calls;
}

// ---------------------------------------------------------------------------
// The wire between the program and the telephone.

struct WireByte {
  std::int64_t atNs = 0;
  bool fromProgram = false;
  std::uint8_t byte = 0;
};

// Copies bytes between the program's line and the telephone's, noting each.
class Relay {
 public:
  // `copyTo`: a line that gets a copy of every byte the telephone sends.
  explicit Relay(const std::string& phonePath, const Line* copyTo = nullptr) : copy(copyTo) {
    phone = open(phonePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (phone < 0) Fail("cannot open the telephone's line " + phonePath);
    MakeRaw(phone);
    worker = std::thread([this] { Run(); });
  }
  ~Relay() {
    stop = true;
    worker.join();
    close(phone);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  const std::string& ProgramPath() const { return program.path; }
  std::size_t Size() {
    const std::lock_guard lock(mutex);
    return wire.size();
  }
  std::vector<WireByte> Since(std::size_t index) {
    const std::lock_guard lock(mutex);
    return {wire.begin() + static_cast<std::ptrdiff_t>(std::min(index, wire.size())), wire.end()};
  }

 private:
  void Run() {
    std::array<std::uint8_t, 512> buffer{};
    while (!stop) {
      std::array<pollfd, 2> fds = {pollfd{program.master, POLLIN, 0}, pollfd{phone, POLLIN, 0}};
      if (poll(fds.data(), fds.size(), 20) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & POLLIN) == 0) continue;
        const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
        if (n > 0) Pass(i == 0, std::span(buffer).first(static_cast<std::size_t>(n)));
      }
    }
  }

  // Bytes read from the program (or the telephone): recorded with their
  // time, copied to the copy line when the telephone sent them, and written
  // on to the other side.
  void Pass(bool fromProgram, std::span<const std::uint8_t> bytes) {
    const std::int64_t at = NowNs();
    {
      const std::lock_guard lock(mutex);
      for (const std::uint8_t byte : bytes) wire.push_back({at, fromProgram, byte});
    }
    if (!fromProgram && copy != nullptr) {
      const ssize_t copied = write(copy->master, bytes.data(), bytes.size());
      (void)copied;
      copy->Drain();
    }
    const int to = fromProgram ? phone : program.master;
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t w = write(to, bytes.data() + sent, bytes.size() - sent);
      if (w > 0) {
        sent += static_cast<std::size_t>(w);
      } else {
        Sleep(1);
      }
    }
  }

  Line program;
  const Line* copy = nullptr;
  int phone = -1;
  std::mutex mutex;
  std::vector<WireByte> wire;
  std::atomic<bool> stop{false};
  std::thread worker;
};

// The floor of one exchange: the time a program that never loses a moment
// would take on the same tick grid, from its first test-mode command to the
// last byte of the end handshake. Tick waits end at tick boundaries; the
// dialogue in between takes what the telephone and its line take, and a
// written frame shorter than 30 bytes is followed by the pause factor's
// milliseconds per missing byte.
struct Floor {
  double measuredMs = 0;
  double floorMs = 0;
  std::string arithmetic;
};

// The program's bytes of a wire, as indices into it.
struct ProgramBytes {
  const std::vector<WireByte>& wire;
  std::vector<std::size_t> sent;

  std::uint8_t operator()(std::size_t k) const { return wire[sent[k]].byte; }
  template <std::size_t N>
  bool At(std::size_t k, const std::array<std::uint8_t, N>& pattern) const {
    for (std::size_t j = 0; j < N; ++j) {
      if ((*this)(k + j) != pattern[j]) return false;
    }
    return true;
  }
};

// The pauses after the short frames the program wrote between `from` and
// `to`: milliseconds in all, and how many.
std::int64_t ShortFramePausesMs(const ProgramBytes& programByte, std::size_t from, std::size_t to,
                                int& shortFrames) {
  const std::array<std::uint8_t, 4> kWriteHandshake = {0xCB, 0xC9, 0xC2, 0xCC};
  std::int64_t pausesMs = 0;
  for (std::size_t k = from; k + kWriteHandshake.size() < to; ++k) {
    if (!programByte.At(k, kWriteHandshake)) continue;
    std::size_t p = k + kWriteHandshake.size();
    const std::uint8_t block = programByte(p++);
    const bool nibbles = block == 1 || block == 3;
    while (p + 1 < to && programByte(p) <= 15) {
      const int length = programByte(p) * 16 + programByte(p + 1);
      const int data = nibbles ? length / 2 : length;
      if (data < kShortFrame) {
        pausesMs += kDelayFactorMs * (kShortFrame - data);
        ++shortFrames;
      }
      p += 2 + static_cast<std::size_t>(length) + 2;
    }
    k = p;
  }
  return pausesMs;
}

std::optional<Floor> ExchangeFloor(const std::vector<WireByte>& wire) {
  constexpr std::uint8_t kTestMode = 0xDF;
  constexpr std::uint8_t kEndOfBlock = 0xBD;
  const std::array<std::uint8_t, 5> kEnd = {0xCB, 0xC9, 0xC9, 0xCC, 0xCC};

  ProgramBytes programByte{wire, {}};
  std::vector<std::size_t>& sent = programByte.sent;
  for (std::size_t i = 0; i < wire.size(); ++i)
    if (wire[i].fromProgram) sent.push_back(i);

  std::size_t first = 0;
  while (first < sent.size() && programByte(first) != kTestMode) ++first;
  std::size_t end = sent.size();
  for (std::size_t k = first; k + kEnd.size() <= sent.size(); ++k) {
    if (programByte.At(k, kEnd)) end = k;
  }
  if (first >= sent.size() || end == sent.size()) return std::nullopt;
  std::size_t endBlock = end;
  while (endBlock > first && programByte(endBlock) != kEndOfBlock) --endBlock;
  std::size_t middle = first;
  while (middle < endBlock && programByte(middle) == kTestMode) ++middle;
  if (middle >= endBlock) return std::nullopt;

  const std::int64_t t0 = wire[sent[first]].atNs;
  const std::size_t middleFrom = sent[middle];
  const std::size_t middleTo = sent[endBlock];
  // Test mode: the program looks at the display after every tick and goes on
  // 9 ticks after it saw the text, so it saw it at the tick 9 before its
  // next command; the earliest it could have is the first tick after the
  // telephone's display answer (its last byte before that tick).
  const std::int64_t seenAt = TickStart(TickAt(wire[middleFrom].atNs) - 9);
  std::int64_t answered = t0;
  for (std::size_t i = sent[first]; i < middleFrom && wire[i].atNs <= seenAt; ++i)
    if (!wire[i].fromProgram) answered = wire[i].atNs;

  int shortFrames = 0;
  const std::int64_t pausesMs = ShortFramePausesMs(programByte, middle, endBlock, shortFrames);

  // What the telephone and the line take in the dialogue: every gap on the
  // wire that ends with a byte of the telephone. A gap that ends with a byte
  // of the program is the program's own time, less the pauses above.
  std::int64_t phoneNs = 0;
  std::int64_t programNs = 0;
  for (std::size_t i = middleFrom + 1; i < middleTo; ++i) {
    (wire[i].fromProgram ? programNs : phoneNs) += wire[i].atNs - wire[i - 1].atNs;
  }
  const std::size_t dialogueBytes = middleTo - middleFrom;
  std::ostringstream text;
  std::int64_t t = AfterTicks(answered, 1);
  text << "display answer " << (answered - t0) / 1e6 << " ms, its tick " << (t - t0) / 1e6 << " ms";
  t = AfterTicks(t, 9);
  text << ", +9 ticks";
  const std::int64_t dialogueNs = phoneNs + pausesMs * 1'000'000;
  t += dialogueNs;
  text << ", dialogue ";
  text << dialogueBytes << " bytes, telephone and line " << phoneNs / 1e6 << " ms + ";
  text << shortFrames << " short-frame pauses " << pausesMs << " ms";
  // The program's own time on top: from each of the telephone's bytes to the
  // program's next, less the pauses. It is what can push the end past a tick.
  const std::int64_t ownNs = programNs - pausesMs * 1'000'000;
  text << " (the program's own time beyond them " << ownNs / 1e6 << " ms";
  if (shortFrames > 0) text << ", " << ownNs / 1e3 / shortFrames << " us a frame";
  text << ", the dialogue's end " << (TickStart(TickAt(t) + 1) - t) / 1e6 << " ms before a tick)";
  t = AfterTicks(t, 9);
  t = AfterTicks(t, 9);
  text << ", end 9+9 ticks";
  const std::int64_t last = wire[sent[end + kEnd.size() - 1]].atNs;
  return Floor{(last - t0) / 1e6, (t - t0) / 1e6, text.str()};
}

// ---------------------------------------------------------------------------
// Display streams the runner feeds itself.

// A stream in which every byte changes the display: the letters scroll into
// the lower line, then the digits into the upper one, then the two line
// codes clear them. One cycle is 43 bytes.
const std::vector<std::uint8_t>& CycleBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> cycle;
    for (std::uint8_t code = 17; code <= 47; ++code) cycle.push_back(code);
    for (std::uint8_t code = 1; code <= 10; ++code) cycle.push_back(code);
    cycle.push_back(49);  // "1": the lower line blank
    cycle.push_back(48);  // "0": the upper line blank
    return cycle;
  }();
  return bytes;
}

// The display's rows 28 and 29 from their first column to the frame's right
// edge, as the panel draws them after each byte of the cycle (UTF-8).
struct DisplayRows {
  std::string line1;
  std::string line2;
};

std::string FramedLine(const std::string& cells) {
  constexpr int kInsideFrame = 32;
  std::string text = "\u2502";
  int width = 0;
  for (const char c : cells) {
    type7402::AppendUtf8(text, type7402::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    ++width;
  }
  text.append(static_cast<std::size_t>(kInsideFrame - width), ' ');
  return text + "\u2502";
}

const std::vector<DisplayRows>& CycleRows() {
  static const std::vector<DisplayRows> rows = [] {
    std::string line1(23, ' ');
    std::string line2(32, ' ');
    std::vector<DisplayRows> after;
    for (const std::uint8_t code : CycleBytes()) {
      const char shown = static_cast<char>(type7402::kPhoneCharTable[code]);
      if (code <= 15) {
        line1 = line1.substr(1) + shown;
      } else if (code <= 47) {
        line2 = line2.substr(1) + shown;
      } else if (code == 49) {
        line2.assign(32, ' ');
      } else {
        line1.assign(23, ' ');
      }
      after.push_back({FramedLine(line1), FramedLine(line2)});
    }
    return after;
  }();
  return rows;
}

// How the bytes are spaced: `burst` bytes `byteGapNs` apart, then
// `pauseNs` before the next burst.
struct Schedule {
  const char* name;
  int burst;
  std::int64_t byteGapNs;
  std::int64_t pauseNs;
};

constexpr std::int64_t kIdleGapNs = 120'000'000;  // the telephone's idle pace
constexpr std::int64_t kSecondNs = 1'000'000'000;
constexpr Schedule kIdlePace{"idle", 1, 0, kIdleGapNs};
constexpr Schedule kLinePace{"60 B/s", 1, 0, kByteNs};
// Lone bytes a second apart; bursts of 16 at the line's pace (as fast as a
// 600-baud line brings them), a second apart.
constexpr std::array<Schedule, 4> kLatencySchedules = {Schedule{"lone", 1, 0, kSecondNs}, kIdlePace,
                                                       kLinePace,
                                                       Schedule{"bursts", 16, kByteNs, kSecondNs}};

// Writes the cycle to lines of its own on a schedule, the same bytes to each
// at the same moment, and notes when each byte went.
class CycleFeeder {
 public:
  explicit CycleFeeder(std::size_t lineCount) : lines(lineCount) {}
  ~CycleFeeder() { Stop(); }
  CycleFeeder(const CycleFeeder&) = delete;
  CycleFeeder& operator=(const CycleFeeder&) = delete;

  const std::string& Path(std::size_t line) const { return lines[line].path; }
  void Start(Schedule schedule) {
    Stop();
    stop = false;
    worker = std::thread([this, schedule] { Run(schedule); });
  }
  // Wakes the worker from its wait at once: a caller that stops the feeder
  // is not held for up to a pause, and no byte goes after the stop.
  void Stop() {
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
  }
  // Bytes written to each line so far, and when byte `index` was.
  std::size_t Sent() const { return sent; }
  std::int64_t SentAtNs(std::size_t index) {
    const std::lock_guard lock(mutex);
    return sentAt[index];
  }

 private:
  void Run(Schedule schedule) {
    const std::vector<std::uint8_t>& cycle = CycleBytes();
    std::int64_t next = NowNs();
    for (int inBurst = 0; !stop; inBurst = (inBurst + 1) % schedule.burst) {
      next += inBurst == 0 ? schedule.pauseNs : schedule.byteGapNs;
      const std::uint8_t byte = cycle[sent % cycle.size()];
      // Counted as sent before it goes: a terminal that shows the byte
      // before the count moved would otherwise be credited with it only at
      // its next output, a whole pause later.
      {
        std::unique_lock lock(mutex);
        const auto due = SteadyClock::time_point(std::chrono::nanoseconds(next));
        if (wake.wait_until(lock, due, [this] { return stop.load(); })) return;
        sentAt.push_back(NowNs());
      }
      ++sent;
      for (const Line& line : lines) {
        const ssize_t written = write(line.master, &byte, 1);
        (void)written;
      }
      for (const Line& line : lines) line.Drain();
    }
  }

  std::vector<Line> lines;
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::int64_t> sentAt;
  std::atomic<std::size_t> sent{0};
  std::atomic<bool> stop{false};
  std::thread worker;
};

// Where a measured program's display bytes come from: the virtual
// telephone's own script through a relay (whose bytes, with `copyTo`, also
// go to a line of their own), or the cycle on the idle pace or the line's.
class DisplayFeed {
 public:
  enum class Kind : std::uint8_t { kScript, kCycleIdle, kCycleLine };
  static const char* Name(Kind kind) {
    switch (kind) {
      case Kind::kScript:
        return "script";
      case Kind::kCycleIdle:
        return "cycle";
      case Kind::kCycleLine:
        return "cycle 60 B/s";
    }
    return "";
  }

  DisplayFeed(Kind givenKind, std::size_t programs)
      : kind(givenKind),
        programCount(programs),
        configSource(
            kind == Kind::kScript
                ? nullptr
                : std::make_unique<PhoneProcess>(
                      std::vector<std::string>{"--quiet-display", "--write-config", "TYPE7402.CNF"},
                      std::string(), false)) {
    if (kind == Kind::kScript) {
      for (std::size_t i = 0; i < programs; ++i) {
        phones.push_back(std::make_unique<PhoneProcess>(
            std::vector<std::string>{"--write-config", "TYPE7402.CNF"}, std::string(), false));
        relays.push_back(
            std::make_unique<Relay>(phones.back()->SlavePath(), i == 0 ? &copyLine : nullptr));
      }
    } else {
      // One line a program and the copy's last.
      feeder = std::make_unique<CycleFeeder>(programs + 1);
      feeder->Start(kind == Kind::kCycleIdle ? kIdlePace : kLinePace);
    }
  }

  const std::string& ProgramPath(std::size_t program) const {
    return feeder ? feeder->Path(program) : relays[program]->ProgramPath();
  }
  const std::string& Directory(std::size_t program) const {
    return configSource ? configSource->Directory() : phones[program]->Directory();
  }
  // The line that gets a copy of the first program's bytes.
  const std::string& CopyPath() const {
    return feeder ? feeder->Path(programCount) : copyLine.path;
  }
  // Display bytes the program has been sent so far.
  std::size_t Received(std::size_t program) const {
    if (feeder) return feeder->Sent();
    std::size_t count = 0;
    for (const WireByte& byte : relays[program]->Since(0)) count += byte.fromProgram ? 0 : 1;
    return count;
  }

 private:
  Kind kind;
  std::size_t programCount = 0;
  std::unique_ptr<PhoneProcess> configSource;
  std::vector<std::unique_ptr<PhoneProcess>> phones;
  Line copyLine;
  std::vector<std::unique_ptr<Relay>> relays;
  std::unique_ptr<CycleFeeder> feeder;
};

// ---------------------------------------------------------------------------
// Figures.

// One figure: its value and its anchor in each run, and the limit it must
// keep, either on the value itself or on the ratio of value to anchor.
struct Figure {
  std::string name;
  std::string unit;
  std::string anchorName;
  double limit = 0;
  bool limitIsRatio = false;
  std::vector<double> values;
  std::vector<double> anchors;
  // Held in every run: the slowest run's value stands for the figure.
  bool worstCounts = false;
};

class Report {
 public:
  Figure& Get(const std::string& name, const std::string& unit, const std::string& anchorName,
              double limit, bool limitIsRatio) {
    const std::lock_guard lock(mutex);
    for (Figure& figure : figures)
      if (figure.name == name) return figure;
    figures.push_back(Figure{name, unit, anchorName, limit, limitIsRatio, {}, {}});
    return figures.back();
  }
  void Add(const std::string& name, const std::string& unit, const std::string& anchorName,
           double limit, bool limitIsRatio, double value, double anchor) {
    Figure& figure = Get(name, unit, anchorName, limit, limitIsRatio);
    const std::lock_guard lock(mutex);
    figure.values.push_back(value);
    figure.anchors.push_back(anchor);
  }
  // A figure that must hold in every run: judged, and shown, by its
  // slowest run.
  void AddWorst(const std::string& name, const std::string& unit, const std::string& anchorName,
                double limit, bool limitIsRatio, double value, double anchor) {
    Add(name + " (slowest run)", unit, anchorName, limit, limitIsRatio, value, anchor);
    Figure& figure = Get(name + " (slowest run)", unit, anchorName, limit, limitIsRatio);
    const std::lock_guard lock(mutex);
    figure.worstCounts = true;
  }
  // One line a figure; false when any figure misses its limit. Unjudged
  // (a quick run, too short for its figures to mean much) the lines carry
  // the limit but no verdict.
  bool Print(bool judged) {
    bool allKept = true;
    std::printf("\n%-32s %13s %13s  %-22s %8s  %-12s %s\n", "figure (median)", "measured", "anchor",
                "anchor is", "ratio", "limit", "");
    for (const Figure& figure : figures) {
      const std::size_t slowest =
          std::max_element(figure.values.begin(), figure.values.end()) - figure.values.begin();
      const double value = figure.worstCounts ? figure.values[slowest] : Median(figure.values);
      const double anchor = figure.worstCounts ? figure.anchors[slowest] : Median(figure.anchors);
      const double ratio = anchor > 0 ? value / anchor : NAN;
      const bool kept = figure.limitIsRatio ? ratio <= figure.limit : value <= figure.limit;
      allKept = allKept && kept;
      char limit[32];
      std::snprintf(limit, sizeof limit, figure.limitIsRatio ? "<= %g x" : "<= %g %s", figure.limit,
                    figure.unit.c_str());
      char ratioText[16] = "-";
      if (!std::isnan(ratio)) std::snprintf(ratioText, sizeof ratioText, "%.3f", ratio);
      std::printf("%-32s %10.4f %-2s %10.4f %-2s  %-22s %8s  %-12s %s\n", figure.name.c_str(),
                  value, figure.unit.c_str(), anchor, figure.unit.c_str(),
                  figure.anchorName.c_str(), ratioText, limit,
                  !judged ? "" : (kept ? "kept" : "MISSED"));
    }
    if (!judged) std::printf("(one quick run: the figures are shown, not held to their limits)\n");
    return allKept;
  }

 private:
  std::mutex mutex;
  std::deque<Figure> figures;
};

// Rows 26 to 30 hold the panel.
constexpr int kPanelTerminalRows = 30;

struct Settings {
  // The tools and the program measured.
  std::string picocomPath;
  std::string stracePath;
  std::string valgrindPath;
  std::string callgrindControlPath;
  std::string programPath = TYPE7402_PROGRAM;
  int runs = 3;
  bool quick = false;
  double idleSeconds = 30;
  double streamSeconds = 30;
  double straceSeconds = 10;
  double panelSeconds = 60;
  double latencySeconds = 20;
  double instructionSeconds = 30;
  bool exchanges = true;
  bool panelOnly = false;
  bool instructionsOnly = false;
  bool latencyOnly = false;
  bool startOnly = false;
  bool streamOnly = false;
  bool exchangesOnly = false;
  // Where the callgrind dumps are kept for callgrind_annotate; empty: removed.
  std::string profileDirectory;
};

// The program on its own terminal against a telephone of its own, in the
// telephone's directory with a configuration file from the telephone's data.
struct Started {
  Started(const std::string& programPath, std::vector<std::string> phoneOptions,
          std::vector<std::string> arguments = {}, int rows = TerminalDriver::kRows)
      : phone(WithConfig(std::move(phoneOptions)), {}, false),
        terminal(programPath, Arguments(phone.SlavePath(), std::move(arguments)), phone.Directory(),
                 {}, {}, rows) {}

  static std::vector<std::string> WithConfig(std::vector<std::string> options) {
    options.insert(options.end(), {"--write-config", "TYPE7402.CNF"});
    return options;
  }
  static std::vector<std::string> Arguments(const std::string& line,
                                            std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"/com1", "--com1=" + line};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }
  bool Resting(int timeoutMs = 10000) {
    return terminal.WaitForText("Customer Data", timeoutMs) &&
           terminal.WaitForNoText("Please wait", timeoutMs) &&
           terminal.Screen().find(kErrorTitle) == std::string::npos;
  }
  void Quit() {
    terminal.Type(keys::Alt('x'));
    terminal.WaitExit(10000);
  }

  PhoneProcess phone;
  TerminalDriver terminal;
};

// Three programs resting against silent telephones at once, one at edit
// form 1, one in an open menu, one in a dialog, beside picocom on a silent
// line of its own, all over the same window. Their terminals have the
// panel's rows, so the figures hold with the panel shown.
void MeasureIdle(const Settings& settings, Report& report) {
  struct State {
    const char* name;
    std::string_view key;
    const char* shows;
  };
  const State states[] = {
      {"edit form 1", "", "Customer Data"},
      {"open menu", "\x1bt", "Quit          Alt-X"},
      {"dialog", keys::kF6, "STATION1.SAV"},
  };
  Line picocomLine;
  TerminalDriver picocom(settings.picocomPath, {"-q", "-b", "600", picocomLine.path}, "/tmp");
  std::vector<std::unique_ptr<Started>> programs;
  for (const State& state : states) {
    programs.push_back(std::make_unique<Started>(settings.programPath,
                                                 std::vector<std::string>{"--quiet-display"},
                                                 std::vector<std::string>{}, kPanelTerminalRows));
    Started& program = *programs.back();
    if (!program.Resting())
      Fail("the program did not reach edit form 1:\n" + program.terminal.Screen());
    if (!state.key.empty()) program.terminal.Type(state.key);
    if (!program.terminal.WaitForText(state.shows, 5000))
      Fail(std::string(state.name) + " did not show:\n" + program.terminal.Screen());
  }
  for (auto& program : programs) program->terminal.Pump(300);
  std::vector<ProcessSample> starts;
  std::vector<std::size_t> outputAtStart;
  for (auto& program : programs) {
    starts.push_back(Sample(program->terminal.Pid()));
    outputAtStart.push_back(program->terminal.Output().size());
  }
  const ProcessSample picocomStart = Sample(picocom.Pid());
  // Nothing is written at rest; the terminals are read now and then all the same.
  const auto windowMs = static_cast<int>(settings.idleSeconds * 1000);
  for (int waited = 0; waited < windowMs; waited += 200) {
    for (auto& program : programs) program->terminal.Pump(0);
    picocom.Pump(0);
    Sleep(200);
  }
  std::vector<ProcessSample> ends;
  for (auto& program : programs) ends.push_back(Sample(program->terminal.Pid()));
  const Usage anchor = Between(picocomStart, Sample(picocom.Pid()));
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const Usage use = Between(starts[i], ends[i]);
    const std::string name = states[i].name;
    std::printf("  idle %-12s program %.4f %% CPU, %.2f wake-ups/s; picocom %.4f %%, %.2f/s\n",
                name.c_str(), use.cpuPercent, use.wakeupsPerSecond, anchor.cpuPercent,
                anchor.wakeupsPerSecond);
    report.Add("idle CPU, " + name, "%", "picocom, silent line", 0.02, false, use.cpuPercent,
               anchor.cpuPercent);
    report.Add("idle wake-ups, " + name, "/s", "picocom, silent line", 1, false,
               use.wakeupsPerSecond, anchor.wakeupsPerSecond);
    const auto written =
        static_cast<double>(programs[i]->terminal.Output().size() - outputAtStart[i]);
    report.Add("terminal bytes at rest, " + name, "", "nothing", 0, false, written, 0);
  }
  for (auto& program : programs) program->Quit();
}

// Display bytes at 60 a second to the program and to picocom alike.
void MeasureStream(const Settings& settings, Report& report) {
  Line programLine;
  Line picocomLine;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> fed{0};
  std::thread feeder([&] {
    // Scrolling characters into the display's lower line, as the telephone's
    // idle text does.
    std::uint8_t code = 16;
    std::int64_t next = NowNs();
    while (!stop) {
      next += kByteNs;
      std::this_thread::sleep_until(SteadyClock::time_point(std::chrono::nanoseconds(next)));
      const ssize_t a = write(programLine.master, &code, 1);
      const ssize_t b = write(picocomLine.master, &code, 1);
      if (a == 1 && b == 1) ++fed;
      code = code == 47 ? 16 : static_cast<std::uint8_t>(code + 1);
      programLine.Drain();
      picocomLine.Drain();
    }
  });
  PhoneProcess configSource({"--quiet-display", "--write-config", "TYPE7402.CNF"}, {}, false);
  TerminalDriver program(settings.programPath, {"/com1", "--com1=" + programLine.path},
                         configSource.Directory());
  TerminalDriver picocom(settings.picocomPath, {"-q", "-b", "600", picocomLine.path}, "/tmp");
  if (!program.WaitForText("Customer Data", 10000)) Fail("the program did not start");
  program.Pump(1000);
  picocom.Pump(200);
  const ProcessSample programStart = Sample(program.Pid());
  const ProcessSample picocomStart = Sample(picocom.Pid());
  const auto windowMs = static_cast<int>(settings.streamSeconds * 1000);
  // Both terminals are read all along, so picocom's echo never blocks.
  for (int waited = 0; waited < windowMs; waited += 100) {
    program.Pump(50);
    picocom.Pump(50);
  }
  const Usage programUse = Between(programStart, Sample(program.Pid()));
  const Usage picocomUse = Between(picocomStart, Sample(picocom.Pid()));
  std::printf("  stream  program %.4f %% CPU; picocom %.4f %%\n", programUse.cpuPercent,
              picocomUse.cpuPercent);
  report.Add("stream CPU at 60 bytes/s", "%", "picocom, same stream", 0.5, true,
             programUse.cpuPercent, picocomUse.cpuPercent);

  std::thread pumpPicocom([&] {
    for (int waited = 0; waited < static_cast<int>(settings.straceSeconds * 2000) + 2000;
         waited += 50)
      picocom.Pump(50);
  });
  std::uint64_t before = fed;
  const std::uint64_t programCalls =
      CountSyscalls(settings.stracePath, program.Pid(), settings.straceSeconds);
  const std::uint64_t programBytes = fed - before;
  before = fed;
  const std::uint64_t picocomCalls =
      CountSyscalls(settings.stracePath, picocom.Pid(), settings.straceSeconds);
  const std::uint64_t picocomBytes = fed - before;
  pumpPicocom.join();
  const double programPerByte =
      static_cast<double>(programCalls) / std::max<std::uint64_t>(programBytes, 1);
  const double picocomPerByte =
      static_cast<double>(picocomCalls) / std::max<std::uint64_t>(picocomBytes, 1);
  std::printf(
      "  stream  program %llu calls for %llu bytes; picocom %llu for %llu\n",
      static_cast<unsigned long long>(programCalls), static_cast<unsigned long long>(programBytes),
      static_cast<unsigned long long>(picocomCalls), static_cast<unsigned long long>(picocomBytes));
  report.Add("stream syscalls per byte", "", "picocom, same stream", 3, false, programPerByte,
             picocomPerByte);
  stop = true;
  feeder.join();
  program.Type(keys::Alt('x'));
  program.WaitExit(10000);
}

// A display stream to a program whose terminal has the panel's rows, to one
// without them, and to picocom: the panel's terminal bytes per display byte
// (the tall program's output less the short one's, each per byte it
// received) and the CPU with the panel shown.
void MeasurePanel(const Settings& settings, DisplayFeed::Kind kind, Report& report) {
  DisplayFeed feed(kind, 2);
  const std::string stream = DisplayFeed::Name(kind);
  TerminalDriver tall(settings.programPath, {"/com1", "--com1=" + feed.ProgramPath(0)},
                      feed.Directory(0), {}, {}, kPanelTerminalRows);
  TerminalDriver normal(settings.programPath, {"/com1", "--com1=" + feed.ProgramPath(1)},
                        feed.Directory(1));
  TerminalDriver picocom(settings.picocomPath, {"-q", "-b", "600", feed.CopyPath()}, "/tmp");
  if (!tall.WaitForText("Customer Data", 10000) || !normal.WaitForText("Customer Data", 10000))
    Fail("the programs did not start");
  tall.Pump(1000);
  normal.Pump(200);
  picocom.Pump(200);
  const std::size_t tallFrom = feed.Received(0);
  const std::size_t shortFrom = feed.Received(1);
  const std::size_t tallOutput = tall.Output().size();
  const std::size_t shortOutput = normal.Output().size();
  const ProcessSample tallStart = Sample(tall.Pid());
  const ProcessSample picocomStart = Sample(picocom.Pid());
  const auto windowMs = static_cast<int>(settings.panelSeconds * 1000);
  for (int waited = 0; waited < windowMs; waited += 150) {
    tall.Pump(50);
    normal.Pump(50);
    picocom.Pump(50);
  }
  const Usage tallUse = Between(tallStart, Sample(tall.Pid()));
  const Usage picocomUse = Between(picocomStart, Sample(picocom.Pid()));
  const auto tallBytes = static_cast<double>(feed.Received(0) - tallFrom);
  const auto shortBytes = static_cast<double>(feed.Received(1) - shortFrom);
  const auto tallWritten = static_cast<double>(tall.Output().size() - tallOutput);
  const auto shortWritten = static_cast<double>(normal.Output().size() - shortOutput);
  const double perByte =
      tallWritten / std::max(tallBytes, 1.0) - shortWritten / std::max(shortBytes, 1.0);
  std::printf(
      "  panel   %s: %.0f display bytes, %.0f terminal bytes with the panel; %.0f and %.0f "
      "without; CPU %.4f %%, picocom %.4f %%\n",
      stream.c_str(), tallBytes, tallWritten, shortBytes, shortWritten, tallUse.cpuPercent,
      picocomUse.cpuPercent);
  report.Add("panel terminal bytes per display byte, " + stream, "", "10", 10, false, perByte, 10);
  report.Add("stream CPU, panel shown, " + stream, "%", "picocom, same stream", 1.2, true,
             tallUse.cpuPercent, picocomUse.cpuPercent);
  tall.Type(keys::Alt('x'));
  normal.Type(keys::Alt('x'));
  tall.WaitExit(10000);
  normal.WaitExit(10000);
}

// The value at quantile `q` (0 to 1) of the values, by the nearest rank.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
  return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// The bytes of the cycle a terminal has shown so far, with the time from
// each byte's going out to its showing. A program has shown a byte once its
// display rows show what that byte, or one after it, made of them; picocom
// once it has written the byte to its terminal.
class ShownBytes {
 public:
  ShownBytes(TerminalDriver& givenTerminal, CycleFeeder& givenFeeder, bool givenEcho)
      : terminal(givenTerminal),
        feeder(givenFeeder),
        echo(givenEcho),
        outputAtStart(givenTerminal.Output().size()) {}

  // Waits at most 20 ms for the terminal's output and takes it.
  void Look() {
    const std::int64_t start = NowNs();
    if (lookEndNs != 0) longestAwayNs = std::max(longestAwayNs, start - lookEndNs);
    const bool came = terminal.PumpOnce(20);
    const std::int64_t at = NowNs();
    lookEndNs = at;
    if (!came) return;
    const std::size_t last = echo ? EchoedUpTo() : ShownUpTo();
    for (; shown < last; ++shown) latenciesMs.push_back((at - feeder.SentAtNs(shown)) / 1e6);
  }
  // The longest time between one look's end and the next's start: output
  // that came then waited for the meter, not for the terminal.
  double LongestAwayMs() const { return static_cast<double>(longestAwayNs) / 1e6; }
  bool AllShown() const { return shown == feeder.Sent(); }
  // Ends a schedule: how many bytes never showed, forgotten from now on, and
  // the latencies of those that did.
  std::size_t Unseen() const { return feeder.Sent() - shown; }
  std::vector<double> TakeLatencies() {
    shown = feeder.Sent();
    lookEndNs = 0;
    longestAwayNs = 0;
    return std::exchange(latenciesMs, {});
  }

 private:
  // One past the last byte picocom has written out.
  std::size_t EchoedUpTo() const {
    return std::min(terminal.Output().size() - outputAtStart, feeder.Sent());
  }
  // One past the last byte whose picture the program's rows show, among the
  // next cycle's worth (the pictures repeat with the cycle).
  std::size_t ShownUpTo() const {
    const std::vector<DisplayRows>& rows = CycleRows();
    const std::string line1 = terminal.Row(28);
    const std::string line2 = terminal.Row(29);
    const std::size_t sent = feeder.Sent();
    std::size_t upTo = shown;
    for (std::size_t k = shown; k < sent && k < shown + rows.size(); ++k) {
      const DisplayRows& after = rows[k % rows.size()];
      if (line1.rfind(after.line1, 0) == 0 && line2.rfind(after.line2, 0) == 0) upTo = k + 1;
    }
    return upTo;
  }

  TerminalDriver& terminal;
  CycleFeeder& feeder;
  bool echo;
  std::size_t outputAtStart;
  // Read by the thread that ends a schedule while another looks.
  std::atomic<std::size_t> shown{0};
  std::vector<double> latenciesMs;
  std::int64_t lookEndNs = 0;
  std::int64_t longestAwayNs = 0;
};

// From each byte on the line to the terminal's screen, on each schedule: the
// cycle to a program in 80 x 30 and the same bytes at the same moment to
// picocom, each terminal read as its output comes.
void MeasureLatency(const Settings& settings, Report& report) {
  CycleFeeder feeder(2);
  PhoneProcess configSource({"--quiet-display", "--write-config", "TYPE7402.CNF"}, {}, false);
  TerminalDriver program(settings.programPath, {"/com1", "--com1=" + feeder.Path(0)},
                         configSource.Directory(), {}, {}, kPanelTerminalRows);
  TerminalDriver picocom(settings.picocomPath, {"-q", "-b", "600", feeder.Path(1)}, "/tmp");
  if (!program.WaitForText("Customer Data", 10000)) Fail("the program did not start");
  program.Pump(1000);
  picocom.Pump(200);
  ShownBytes byProgram(program, feeder, false);
  ShownBytes byPicocom(picocom, feeder, true);
  const auto windowNs = static_cast<std::int64_t>(settings.latencySeconds * 1e9);
  for (const Schedule& schedule : kLatencySchedules) {
    std::atomic<bool> stop{false};
    std::thread readPicocom([&] {
      while (!stop) byPicocom.Look();
    });
    feeder.Start(schedule);
    const std::int64_t end = NowNs() + windowNs;
    while (NowNs() < end) byProgram.Look();
    feeder.Stop();
    // A little more for what is still on its way.
    const std::int64_t lastLook = NowNs() + 1'500'000'000;
    while (!byProgram.AllShown() && NowNs() < lastLook) byProgram.Look();
    while (!byPicocom.AllShown() && NowNs() < lastLook) Sleep(10);
    stop = true;
    readPicocom.join();
    const std::size_t unseen = byProgram.Unseen();
    const double awayMs = byProgram.LongestAwayMs();
    std::vector<double> programMs = byProgram.TakeLatencies();
    const std::vector<double> picocomMs = byPicocom.TakeLatencies();
    const std::string name = schedule.name;
    std::printf(
        "  latency %-7s program p50 %.1f p99 %.1f max %.1f ms (%zu bytes, %zu never seen, "
        "looked away at most %.1f ms); picocom p50 %.1f p99 %.1f max %.1f ms\n",
        name.c_str(), Quantile(programMs, 0.5), Quantile(programMs, 0.99), Quantile(programMs, 1),
        programMs.size(), unseen, awayMs, Quantile(picocomMs, 0.5), Quantile(picocomMs, 0.99),
        Quantile(picocomMs, 1));
    std::fflush(stdout);
    // A byte that never showed is later than any limit.
    if (unseen > 0) programMs.push_back(INFINITY);
    for (const auto& [label, q] : {std::pair{"p50", 0.5}, {"p99", 0.99}, {"max", 1.0}}) {
      report.Add(std::string("panel latency ") + label + ", " + name, "ms", "picocom, same bytes",
                 50, false, Quantile(programMs, q), Quantile(picocomMs, q));
    }
  }
  program.Type(keys::Alt('x'));
  program.WaitExit(10000);
}

// A process run under callgrind, counting only from Zero on: its user
// instructions, dumped by Count.
class CallgrindRun {
 public:
  CallgrindRun(const Settings& settings, const std::string& name, const std::string& program,
               std::vector<std::string> arguments, const std::string& directory, int rows)
      : control(settings.callgrindControlPath),
        keptFile(settings.profileDirectory.empty()
                     ? std::string()
                     : settings.profileDirectory + "/" + name + ".callgrind"),
        outFile(std::filesystem::temp_directory_path() /
                ("perf_runner_" + name + "_" + std::to_string(getpid()) + ".callgrind")),
        terminal(settings.valgrindPath, Words(outFile, program, std::move(arguments)), directory,
                 {}, {}, rows) {}
  ~CallgrindRun() {
    std::error_code ignored;
    std::filesystem::remove(outFile, ignored);
    std::filesystem::remove(outFile + ".1", ignored);
  }
  CallgrindRun(const CallgrindRun&) = delete;
  CallgrindRun& operator=(const CallgrindRun&) = delete;

  TerminalDriver& Terminal() { return terminal; }
  void Zero() { Command("-z"); }
  // The instructions since Zero; 0 when the dump did not come.
  double Count() {
    Command("-d");
    const std::string dump = outFile + ".1";
    for (int waited = 0; waited < 10000; waited += 100) {
      std::ifstream in(dump);
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("totals:", 0) != 0) continue;
        if (!keptFile.empty()) {
          std::error_code failed;
          std::filesystem::copy_file(dump, keptFile,
                                     std::filesystem::copy_options::overwrite_existing, failed);
          if (failed) std::fprintf(stderr, "perf_runner: %s not kept\n", keptFile.c_str());
        }
        return std::atof(line.c_str() + 7);
      }
      terminal.Pump(100);
    }
    return 0;
  }

 private:
  static std::vector<std::string> Words(const std::string& outFile, const std::string& program,
                                        std::vector<std::string> arguments) {
    std::vector<std::string> words = {"--tool=callgrind", "--callgrind-out-file=" + outFile,
                                      program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
  }
  void Command(const char* option) {
    const std::string command =
        control + " " + option + " " + std::to_string(terminal.Pid()) + " > /dev/null 2>&1";
    // The command is taken while the process runs: the terminal is read meanwhile.
    std::thread pump([this] { terminal.Pump(0); });
    pump.join();
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "perf_runner: %s failed\n", command.c_str());
  }

  std::string control;
  std::string keptFile;
  std::string outFile;
  TerminalDriver terminal;
};

// User instructions per display byte under callgrind (instructions count the
// same on a busy machine, where CPU shares do not): a display stream to the
// program in 80 x 30 (panel shown), to one in 80 x 25, and a copy of the
// first to picocom, counted over the same window once all rest.
void MeasureInstructions(const Settings& settings, DisplayFeed::Kind kind, Report& report) {
  if (settings.valgrindPath.empty() || settings.callgrindControlPath.empty()) {
    std::printf("  instructions: valgrind is missing, not measured\n");
    return;
  }
  const bool linePace = kind == DisplayFeed::Kind::kCycleLine;
  DisplayFeed feed(kind, linePace ? 1 : 2);
  const std::string stream = DisplayFeed::Name(kind);
  std::string profile = stream;
  std::replace(profile.begin(), profile.end(), ' ', '_');
  std::replace(profile.begin(), profile.end(), '/', '_');
  CallgrindRun tall(settings, "tall_" + profile, settings.programPath,
                    {"/com1", "--com1=" + feed.ProgramPath(0)}, feed.Directory(0),
                    kPanelTerminalRows);
  std::unique_ptr<CallgrindRun> normal;
  if (!linePace) {
    normal = std::make_unique<CallgrindRun>(
        settings, "short_" + profile, settings.programPath,
        std::vector<std::string>{"/com1", "--com1=" + feed.ProgramPath(1)}, feed.Directory(1),
        TerminalDriver::kRows);
  }
  CallgrindRun picocom(settings, "picocom_" + profile, settings.picocomPath,
                       {"-q", "-b", "600", feed.CopyPath()}, "/tmp", TerminalDriver::kRows);
  if (!tall.Terminal().WaitForText("Customer Data", 60000) ||
      (normal && !normal->Terminal().WaitForText("Customer Data", 60000))) {
    Fail("the programs did not start under callgrind");
  }
  const auto pumpAll = [&](int ms) {
    for (int waited = 0; waited < ms; waited += 150) {
      tall.Terminal().Pump(50);
      if (normal) normal->Terminal().Pump(50);
      picocom.Terminal().Pump(50);
    }
  };
  pumpAll(3000);
  tall.Zero();
  if (normal) normal->Zero();
  picocom.Zero();
  const std::size_t tallFrom = feed.Received(0);
  const std::size_t shortFrom = normal ? feed.Received(1) : 0;
  const std::size_t tallOutput = tall.Terminal().Output().size();
  pumpAll(static_cast<int>(settings.instructionSeconds * 1000));
  const double tallInstructions = tall.Count();
  const double shortInstructions = normal ? normal->Count() : 0;
  const double picocomInstructions = picocom.Count();
  const auto tallBytes = static_cast<double>(feed.Received(0) - tallFrom);
  const auto shortBytes = normal ? static_cast<double>(feed.Received(1) - shortFrom) : 0.0;
  const auto tallWritten = static_cast<double>(tall.Terminal().Output().size() - tallOutput);
  const double tallPerByte = tallInstructions / std::max(tallBytes, 1.0);
  const double shortPerByte = shortInstructions / std::max(shortBytes, 1.0);
  // picocom echoes the tall program's copy of the stream.
  const double picocomPerByte = picocomInstructions / std::max(tallBytes, 1.0);
  std::printf(
      "  instr   %s: 80 x 30: %.0f instructions for %.0f display bytes (%.0f terminal bytes); "
      "80 x 25: %.0f for %.0f; picocom %.0f\n",
      stream.c_str(), tallInstructions, tallBytes, tallWritten, shortInstructions, shortBytes,
      picocomInstructions);
  report.Add("instructions per display byte, 80 x 30, " + stream, "", "picocom, same stream",
             linePace ? 1200 : 2000, false, tallPerByte, picocomPerByte);
  if (normal) {
    report.Add("instructions per display byte, 80 x 25, " + stream, "", "picocom, same stream",
               1000, false, shortPerByte, picocomPerByte);
  }
  tall.Terminal().Type(keys::Alt('x'));
  tall.Terminal().WaitExit(30000);
  if (normal) {
    normal->Terminal().Type(keys::Alt('x'));
    normal->Terminal().WaitExit(30000);
  }
}

// The panel figures on both streams: the telephone's script and the cycle.
void MeasurePanelFigures(const Settings& settings, Report& report) {
  for (const DisplayFeed::Kind kind : {DisplayFeed::Kind::kScript, DisplayFeed::Kind::kCycleIdle}) {
    MeasurePanel(settings, kind, report);
    MeasureInstructions(settings, kind, report);
  }
  MeasureInstructions(settings, DisplayFeed::Kind::kCycleLine, report);
  MeasureLatency(settings, report);
}

// One start to the first complete screen: the wall time from just before
// the fork and exec until the read that brought the screen's last byte, and
// the program's own share of it from /proc/PID/schedstat at that moment:
// its time on a CPU and its time runnable but waiting for one (the load of
// the machine); the rest it slept.
struct FirstScreen {
  double wallMs = NAN;
  double cpuMs = NAN;
  double waitMs = NAN;
  double pageFaults = NAN;  // minor faults so far: the start's steadiest cost
};

// Minor page faults of a process so far (/proc/PID/stat, field 10).
double MinorFaults(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The command name, in parentheses, may hold blanks: count from after it.
  std::istringstream fields(text.substr(text.rfind(')') + 1));
  std::string field;
  for (int n = 3; n <= 10 && fields >> field; ++n) {
    if (n == 10) return std::atof(field.c_str());
  }
  return NAN;
}

FirstScreen FirstCompleteScreen(const Settings& settings, bool instantWindows) {
  std::vector<std::string> arguments;
  if (instantWindows) arguments.push_back("/E");
  // The telephone and its configuration file are ready before the clock starts.
  PhoneProcess phone(Started::WithConfig({"--quiet-display"}), {}, false);
  const std::int64_t start = NowNs();
  TerminalDriver terminal(settings.programPath, Started::Arguments(phone.SlavePath(), arguments),
                          phone.Directory());
  const std::string schedstatPath = "/proc/" + std::to_string(terminal.Pid()) + "/schedstat";
  struct Frame {
    std::int64_t atNs = 0;
    std::string screen;
    double cpuMs = NAN;
    double waitMs = NAN;
    double pageFaults = NAN;
  };
  std::vector<Frame> frames;
  std::string last;
  while (NowNs() - start < 1'500'000'000) {
    if (!terminal.PumpOnce(10)) continue;
    // Stamped as the read returns, before the screen is looked at.
    const std::int64_t at = NowNs();
    std::string screen = terminal.Screen();
    if (screen == last) continue;
    Frame frame{at, screen};
    std::uint64_t cpuNs = 0;
    std::uint64_t waitNs = 0;
    if (std::ifstream schedstat(schedstatPath); schedstat >> cpuNs >> waitNs) {
      frame.cpuMs = static_cast<double>(cpuNs) / 1e6;
      frame.waitMs = static_cast<double>(waitNs) / 1e6;
    }
    frame.pageFaults = MinorFaults(terminal.Pid());
    frames.push_back(std::move(frame));
    last = std::move(screen);
  }
  if (last.find("Customer Data") == std::string::npos ||
      last.find("Telephone") == std::string::npos)
    Fail("the first screen is not edit form 1 with the menu bar:\n" + last);
  terminal.Type(keys::Alt('x'));
  terminal.WaitExit(10000);
  for (const Frame& frame : frames) {
    if (frame.screen == last)
      return FirstScreen{static_cast<double>(frame.atNs - start) / 1e6, frame.cpuMs, frame.waitMs,
                         frame.pageFaults};
  }
  return {};
}

// The telephone operations, each run from edit form 1 until the program
// rests there again.
const char* const kOperations[] = {"Read", "Program", "ESN", "export", "import", "clear"};

// Starts the operation `name` from edit form 1 and answers its question;
// false when the question did not come.
bool StartOperation(TerminalDriver& terminal, const std::string& name) {
  if (name == "Read") {
    terminal.Type(keys::kF2);
  } else if (name == "Program") {
    terminal.Type(keys::kF3);
    const bool asked = terminal.WaitForText("Are you sure (Y/N) ?", 5000);
    terminal.Type("y");
    return asked;
  } else if (name == "ESN") {
    terminal.Type(keys::kF5);
    if (!terminal.WaitForText("Press Any Key", 60000)) return true;
    for (int i = 0; i < 60 && terminal.Screen().find("Press Any Key") != std::string::npos; ++i) {
      terminal.Click(TerminalDriver::kColumns, TerminalDriver::kRows);
      terminal.Pump(200);
    }
  } else if (name == "export" || name == "import") {
    terminal.Type(name == "export" ? keys::kF10 : keys::Alt('i'));
    const bool asked = terminal.WaitForText("SHORTN1.TXT", 5000);
    terminal.Type(keys::kEnter);
    return asked;
  } else if (name == "clear") {
    terminal.Type(keys::Alt('c'));
    const bool asked = terminal.WaitForText("Clear Short Numbers!", 5000);
    terminal.Type("y");
    return asked;
  }
  return true;
}

constexpr const char* kRemoteServer = "/usr/sbin/ser2net";

// ser2net serving `device` in telnet mode with RFC 2217 on a free port of
// 127.0.0.1, for as long as the object lives.
class RemoteServer {
 public:
  RemoteServer(const std::string& directory, const std::string& device) {
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Fail("no free port on 127.0.0.1 for ser2net");
    }
    close(probe);
    port = ntohs(address.sin_port);
    const std::string config = directory + "/ser2net.yaml";
    const std::string pidFile = directory + "/ser2net.pid";
    std::ofstream(config)
        << "connection: &phone\n  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1," << port
        << "\n  options:\n    kickolduser: false\n    max-connections: 1\n"
           "  connector: serialdev,"
        << device << ",9600n81,local\n";
    pid = fork();
    if (pid == 0) {
      execl(kRemoteServer, kRemoteServer, "-n", "-c", config.c_str(), "-P", pidFile.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // Listening once the pid file is written.
    for (int i = 0; i < 500 && !std::filesystem::exists(pidFile); ++i) usleep(10000);
  }
  ~RemoteServer() {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  RemoteServer(const RemoteServer&) = delete;
  RemoteServer& operator=(const RemoteServer&) = delete;

  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port); }

 private:
  std::uint16_t port = 0;
  pid_t pid = -1;
};

void MeasureExchanges(const Settings& settings, bool paced, bool remote, Report& report) {
  std::vector<std::string> phoneOptions = {"--write-config", "TYPE7402.CNF"};
  if (paced) phoneOptions.push_back("--pace");
  PhoneProcess phone(phoneOptions, {}, false);
  auto relay = std::make_unique<Relay>(phone.SlavePath());
  std::optional<RemoteServer> server;
  if (remote) server.emplace(phone.Directory(), relay->ProgramPath());
  TerminalDriver terminal(settings.programPath,
                          {"/com1", "--com1=" + (remote ? server->Url() : relay->ProgramPath())},
                          phone.Directory());
  auto resting = [&](int timeoutMs) {
    return terminal.WaitForText("Customer Data", timeoutMs) &&
           terminal.WaitForNoText("Please wait", timeoutMs) &&
           terminal.Screen().find(kErrorTitle) == std::string::npos;
  };
  if (!resting(10000)) Fail("the program did not reach edit form 1:\n" + terminal.Screen());
  const char* mode = remote ? "remote" : paced ? "paced" : "at once";
  for (const std::string name : kOperations) {
    // A quick run makes a Read and an ESN, and on the paced line, where a
    // Read is 20 s of line time, the ESN only.
    if (settings.quick && name != "ESN" && (paced || name != "Read")) continue;
    const std::size_t from = relay->Size();
    terminal.Pump(100);
    const bool done = !StartOperation(terminal, name);
    terminal.Pump(300);
    if (done || !resting(180000)) Fail(name + " did not end at edit form 1:\n" + terminal.Screen());
    terminal.Pump(200);
    const auto floor = ExchangeFloor(relay->Since(from));
    if (!floor) Fail(name + ": no complete exchange seen on the wire");
    std::printf("  %-8s %-8s wire %.1f ms, floor %.1f ms = %s\n", name.c_str(), mode,
                floor->measuredMs, floor->floorMs, floor->arithmetic.c_str());
    std::fflush(stdout);
    // Over the server every turn crosses two more hops (the socket and the
    // server's own pty), measured at about 4% on loopback.
    report.Add(name + " (" + mode + ")", "ms", "floor of its waits", remote ? 1.05 : 1.01, true,
               floor->measuredMs, floor->floorMs);
  }
  terminal.Type(keys::Alt('x'));
  terminal.WaitExit(10000);
}

// Wall time of one start to exit of a tool with its output thrown away.
double RunOnceMs(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::vector<std::string> words = {path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::int64_t start = NowNs();
  const pid_t child = fork();
  if (child == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return (NowNs() - start) / 1e6;
}

// User instructions of one start to exit under callgrind; 0 without valgrind.
double StartInstructions(const Settings& settings, const std::string& path,
                         const std::string& argument) {
  if (settings.valgrindPath.empty()) return 0;
  const std::string out = std::filesystem::temp_directory_path() /
                          ("perf_runner_start_" + std::to_string(getpid()) + ".callgrind");
  const std::string command = settings.valgrindPath +
                              " --tool=callgrind --callgrind-out-file=" + out + " " + path + " " +
                              argument + " > /dev/null 2>&1";
  double instructions = 0;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("totals:", 0) == 0) instructions = std::atof(line.c_str() + 7);
    }
  }
  std::filesystem::remove(out);
  return instructions;
}

// The start of `--version` beside picocom's `--help`, each run many times
// (the median), and their instructions.
void MeasureStartUp(const Settings& settings, Report& report) {
  const int runs = settings.quick ? 20 : 200;
  std::vector<double> programMs;
  std::vector<double> picocomMs;
  for (int i = 0; i < runs; ++i) {
    programMs.push_back(RunOnceMs(settings.programPath, {"--version"}));
    picocomMs.push_back(RunOnceMs(settings.picocomPath, {"--help"}));
  }
  const double programInstructions = StartInstructions(settings, settings.programPath, "--version");
  const double picocomInstructions = StartInstructions(settings, settings.picocomPath, "--help");
  std::printf("  start   --version %.3f ms, %.0f instructions; picocom --help %.3f ms, %.0f\n",
              Median(programMs), programInstructions, Median(picocomMs), picocomInstructions);
  report.Add("start-up, --version", "ms", "picocom --help", 1.5, true, Median(programMs),
             Median(picocomMs));
  if (programInstructions > 0) {
    report.Add("start-up instructions, --version", "", "picocom --help", 1.5, true,
               programInstructions, picocomInstructions);
  }
}

// Peak resident memory (VmHWM) of a process so far, in KiB.
double PeakKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6);
  }
  return NAN;
}

// The program's peak resident memory after a Read, beside picocom's after
// echoing the telephone's script for as long.
void MeasureReadMemory(const Settings& settings, Report& report) {
  Line picocomLine;
  PhoneProcess phone({"--write-config", "TYPE7402.CNF"}, {}, false);
  Relay relay(phone.SlavePath(), &picocomLine);
  TerminalDriver terminal(settings.programPath, {"/com1", "--com1=" + relay.ProgramPath()},
                          phone.Directory(), {}, {}, kPanelTerminalRows);
  TerminalDriver picocom(settings.picocomPath, {"-q", "-b", "600", picocomLine.path}, "/tmp");
  const auto resting = [&](int timeoutMs) {
    return terminal.WaitForText("Customer Data", timeoutMs) &&
           terminal.WaitForNoText("Please wait", timeoutMs) &&
           terminal.Screen().find(kErrorTitle) == std::string::npos;
  };
  if (!resting(10000)) Fail("the program did not reach edit form 1:\n" + terminal.Screen());
  terminal.Pump(300);
  StartOperation(terminal, "Read");
  terminal.Pump(300);
  if (!resting(60000)) Fail("Read did not end at edit form 1:\n" + terminal.Screen());
  terminal.Pump(300);
  picocom.Pump(100);
  const double programKiB = PeakKiB(terminal.Pid());
  const double picocomKiB = PeakKiB(picocom.Pid());
  std::printf("  memory  peak RSS after a Read %.0f KiB; picocom %.0f KiB\n", programKiB,
              picocomKiB);
  report.Add("peak RSS after a Read", "KiB", "picocom", 4096, false, programKiB, picocomKiB);
  terminal.Type(keys::Alt('x'));
  terminal.WaitExit(10000);
}

// read(2) calls on each description file during start-up, by strace.
void MeasureStartReads(const Settings& settings, Report& report) {
  PhoneProcess phone({"--quiet-display", "--write-config", "TYPE7402.CNF"}, {}, false);
  const std::string traceFile = phone.Directory() + "/start.strace";
  {
    TerminalDriver terminal(settings.stracePath,
                            {"-f", "-o", traceFile, "-e", "trace=openat,read,close",
                             settings.programPath, "/com1", "--com1=" + phone.SlavePath()},
                            phone.Directory());
    if (!terminal.WaitForText("Customer Data", 10000)) Fail("the program did not start");
    terminal.Pump(300);
    terminal.Type(keys::Alt('x'));
    terminal.WaitExit(10000);
  }
  std::ifstream trace(traceFile);
  std::map<std::string, std::string> openFd;                  // fd -> path
  std::map<std::string, std::pair<std::string, int>> counts;  // name -> (path, reads)
  for (std::string line; std::getline(trace, line);) {
    for (const char* name : {"TYPE7402.MNU", "TYPE7402.EDT"}) {
      const std::size_t at = line.find(std::string(name) + "\"");
      if (line.find("openat(") == std::string::npos || at == std::string::npos) continue;
      const std::size_t equals = line.rfind("= ");
      if (equals == std::string::npos || line[equals + 2] == '-') continue;
      const std::size_t quote = line.find('"');
      const std::string path = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
      openFd[line.substr(equals + 2)] = name;
      counts[name] = {path, 0};
    }
    for (auto it = openFd.begin(); it != openFd.end(); ++it) {
      if (line.find("read(" + it->first + ",") != std::string::npos) ++counts[it->second].second;
      if (line.find("close(" + it->first + ")") != std::string::npos) {
        openFd.erase(it);
        break;
      }
    }
  }
  for (const auto& [name, entry] : counts) {
    std::filesystem::path path = entry.first;
    if (path.is_relative()) path = phone.Directory() / path;
    std::error_code failure;
    const auto size = std::filesystem::file_size(path, failure);
    const double allowed = std::ceil(static_cast<double>(size) / 65536.0) + 1;
    std::printf("  reads   %s: %d reads of a %llu-byte file\n", name.c_str(), entry.second,
                static_cast<unsigned long long>(size));
    report.Add("start reads of " + name, "", "1 per 64 KiB + 1", 1, true, entry.second, allowed);
  }
}

// Everything of the start: the first complete screen, the description
// files' reads, --version, the memory a Read leaves.
void MeasureStart(const Settings& settings, Report& report) {
  const FirstScreen plain = FirstCompleteScreen(settings, false);
  const FirstScreen instant = FirstCompleteScreen(settings, true);
  for (const auto& [name, screen] : {std::pair{"", plain}, std::pair{", with /E", instant}}) {
    std::printf(
        "  screen  first complete screen%s %.1f ms (on a CPU %.1f ms, runnable waiting %.1f ms, "
        "%.0f page faults)\n",
        name, screen.wallMs, screen.cpuMs, screen.waitMs, screen.pageFaults);
  }
  report.AddWorst("first complete screen", "ms", "the same with /E", 10, false, plain.wallMs,
                  instant.wallMs);
  report.AddWorst("first complete screen, /E", "ms", "10 ms", 10, false, instant.wallMs, 10);
  report.AddWorst("first complete screen, its CPU", "ms", "the same with /E", 10, false,
                  plain.cpuMs, instant.cpuMs);
  MeasureStartReads(settings, report);
  MeasureStartUp(settings, report);
  MeasureReadMemory(settings, report);
}

// One run of the figures the settings ask for.
void MeasureRun(const Settings& settings, Report& report) {
  if (settings.panelOnly) {
    MeasurePanelFigures(settings, report);
    return;
  }
  if (settings.instructionsOnly) {
    for (const DisplayFeed::Kind kind : {DisplayFeed::Kind::kScript, DisplayFeed::Kind::kCycleIdle,
                                         DisplayFeed::Kind::kCycleLine}) {
      MeasureInstructions(settings, kind, report);
    }
    return;
  }
  if (settings.latencyOnly) {
    MeasureLatency(settings, report);
    return;
  }
  if (settings.startOnly) {
    MeasureStart(settings, report);
    return;
  }
  if (settings.streamOnly) {
    MeasureStream(settings, report);
    return;
  }
  if (!settings.exchangesOnly) {
    MeasureIdle(settings, report);
    MeasureStream(settings, report);
    MeasurePanelFigures(settings, report);
    MeasureStart(settings, report);
  }
  if (settings.exchanges) {
    // The two telephones run side by side: their exchanges are independent.
    std::thread atOnce([&] { MeasureExchanges(settings, false, false, report); });
    std::thread remote([&] {
      if (access(kRemoteServer, X_OK) == 0) {
        MeasureExchanges(settings, false, true, report);
      } else {
        std::printf("  remote: %s is not installed, not measured\n", kRemoteServer);
      }
    });
    MeasureExchanges(settings, true, false, report);
    atOnce.join();
    remote.join();
  }
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--quick") {
      settings.quick = true;
      settings.runs = 1;
      settings.idleSeconds = 1;
      settings.streamSeconds = 1;
      settings.straceSeconds = 1;
      settings.panelSeconds = 1;
      settings.latencySeconds = 2;
      settings.instructionSeconds = 2;
    } else if (argument.rfind("--runs=", 0) == 0) {
      settings.runs = std::max(1, std::atoi(argument.c_str() + 7));
    } else if (argument.rfind("--idle-seconds=", 0) == 0) {
      settings.idleSeconds = settings.streamSeconds = std::atof(argument.c_str() + 15);
    } else if (argument.rfind("--program=", 0) == 0) {
      settings.programPath = argument.substr(10);
    } else if (argument == "--no-exchanges") {
      settings.exchanges = false;
    } else if (argument == "--panel-only") {
      settings.panelOnly = true;
    } else if (argument == "--instructions-only") {
      settings.instructionsOnly = true;
    } else if (argument == "--start-only") {
      settings.startOnly = true;
    } else if (argument == "--stream-only") {
      settings.streamOnly = true;
    } else if (argument == "--latency-only") {
      settings.latencyOnly = true;
    } else if (argument == "--exchanges-only") {
      settings.exchangesOnly = true;
    } else if (argument.rfind("--keep-profiles=", 0) == 0) {
      settings.profileDirectory = argument.substr(16);
    } else {
      std::fprintf(
          stderr,
          "usage: perf_runner [--quick] [--runs=N] [--idle-seconds=S] [--program=PATH]\n"
          "                   [--no-exchanges] [--panel-only] [--latency-only] [--start-only]\n"
          "                   [--stream-only] [--exchanges-only] [--instructions-only]\n"
          "                   [--keep-profiles=DIR]\n");
      return 2;
    }
  }
  settings.picocomPath = FindTool("picocom");
  settings.stracePath = FindTool("strace");
  settings.valgrindPath = FindTool("valgrind");
  settings.callgrindControlPath = FindTool("callgrind_control");
  if (settings.picocomPath.empty()) {
    std::fprintf(
        stderr, "perf_runner: picocom is missing; install it with scripts/install-deps.sh --dev\n");
    return 1;
  }
  if (settings.stracePath.empty()) {
    std::fprintf(stderr,
                 "perf_runner: strace is missing; install it with scripts/install-deps.sh --dev\n");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  std::printf("perf_runner: %d run(s)%s, tick %.3f ms, line byte %.3f ms\n", settings.runs,
              settings.quick ? " (quick)" : "", kTickMs, kByteNs / 1e6);
  Report report;
  for (int run = 1; run <= settings.runs; ++run) {
    std::printf("run %d\n", run);
    std::fflush(stdout);
    MeasureRun(settings, report);
    std::fflush(stdout);
  }
  report.Print(!settings.quick);
  return 0;
}
