// Waits 36 ticks (about two seconds) on the real clock three ways and prints
// the CPU time spent against the wall time of each: the bare idle wait, the
// phone link's tick wait with a serial port open on a quiet line (a
// pseudo-terminal), and the same after the far side has hung up. A wait that
// really blocks uses a tiny fraction of the wall time.
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "link/protocol/phone_link.h"
#include "platform/serial/termios_serial_driver.h"
#include "platform/services.h"
#include "platform/time/monotonic_clock.h"

namespace {

constexpr int kTicksToWait = 36;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Measure(const char* what, const std::function<void()>& wait) {
  const double cpuStart = CpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  wait();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double cpu = CpuSeconds() - cpuStart;
  std::printf("%-34s %d ticks: wall %.3f s, CPU %.4f s (%.3f%% of wall)\n", what, kTicksToWait,
              wall, cpu, 100.0 * cpu / wall);
}

}  // namespace

int main() {
  using namespace type7402;
  WaitSources sources;
  MonotonicClock clock(sources);
  TermiosSerialDriver serial(sources, &clock);
  const Services services{.serial = &serial, .clock = &clock};

  long waits = 0;
  Measure("idle wait alone", [&] {
    // Counting ticks, as the link's waits do: only then does the tick wake it.
    const Clock::TickWait counting(clock);
    std::uint16_t last = clock.Ticks();
    int ticksSeen = 0;
    while (ticksSeen < kTicksToWait) {
      const std::uint16_t now = clock.Ticks();
      if (now != last) {
        ticksSeen += static_cast<std::uint16_t>(now - last);
        last = now;
      } else {
        clock.IdleWait();
        ++waits;
      }
    }
  });
  std::printf("  (%ld idle waits)\n", waits);

  int master = -1;
  int slave = -1;
  std::array<char, 64> name{};
  if (openpty(&master, &slave, name.data(), nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  close(slave);
  serial.SetDevicePath(1, name.data());
  PhoneLink link{services};
  if (!link.Port().OpenPort(1)) {
    std::fprintf(stderr, "cannot open %s\n", name.data());
    return 1;
  }
  Measure("link tick wait, port open, quiet", [&] { link.Protocol().WaitTicks(kTicksToWait); });
  close(master);
  Measure("link tick wait, far side hung up", [&] { link.Protocol().WaitTicks(kTicksToWait); });
  link.Port().ClosePort();
  return 0;
}
