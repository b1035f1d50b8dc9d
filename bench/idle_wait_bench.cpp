// Waits 36 ticks (about two seconds) on the real clock through IdleWait, as
// the program's polling loops do, and prints the CPU time spent against the
// wall time. A wait that really blocks uses a tiny fraction of the wall time.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/monotonic_clock.h"

namespace {

constexpr int kTicksToWait = 36;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main() {
  type7402::MonotonicClock clock;
  std::uint16_t last = clock.Ticks();
  int ticksSeen = 0;
  long waits = 0;
  const double cpuStart = CpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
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
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double cpu = CpuSeconds() - cpuStart;
  std::printf("waited %d ticks: wall %.3f s, CPU %.4f s (%.3f%% of wall), %ld idle waits\n",
              kTicksToWait, wall, cpu, 100.0 * cpu / wall, waits);
  return 0;
}
