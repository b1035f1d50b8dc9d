// The soak run: one full-screen program against the virtual telephone, both
// on pseudo-terminals, driven through Read, Program, Compare, short-number
// export and a rest with the telephone's display streaming, cycle after
// cycle for the given time. After each cycle it prints the program's
// resident memory, open descriptors and the CPU time the cycle cost, and at
// the end a verdict: memory within 64 KiB of its value at the reference
// minute, the same descriptors, and CPU per cycle of the last cycles within
// 10 % of the first cycles after the reference minute.
//
//   soak_run [--minutes=N] [--idle-seconds=S] [--reference-minute=M] [--window=K]
//
// Exit status 0 when every criterion holds, 1 when one fails, 2 when the
// run itself could not be made (an operation did not complete, bad options).
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "program_run.h"
#include "soak_cycle.h"
#include "soak_figures.h"

namespace {

using Clock = std::chrono::steady_clock;

// Also returned when too few cycles follow the reference minute to judge anything.
constexpr int kCriteriaFailed = 1;
constexpr int kRunFailed = 2;
constexpr std::int64_t kRssToleranceKiB = 64;
constexpr double kCpuTolerance = 0.10;

struct SoakOptions {
  double minutes = 60;
  int idleSeconds = 20;
  // A negative value works as "not given", which is unambiguous because ParseOptions refuses
  // negative numbers from the command line.
  double referenceMinute = -1;  // below zero: 5, or a third of a shorter run
  // The largest number of cycles averaged at each end of the judged stretch.
  int window = 15;
};

std::optional<SoakOptions> ParseOptions(int argc, char** argv) {
  SoakOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    // An argument without "=" gets an empty value and is refused below, so there are no bare
    // switches.
    const std::string value = equals == std::string::npos ? "" : argument.substr(equals + 1);
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // strtod stops at the first character it cannot use; anything left over, as in "5min", refuses
    // the whole command line.
    if (value.empty() || *end != '\0' || number < 0) return std::nullopt;
    if (name == "--minutes") {
      options.minutes = number;
    } else if (name == "--idle-seconds") {
      // The fraction is cut off: 2.7 becomes 2 seconds.
      options.idleSeconds = static_cast<int>(number);
    } else if (name == "--reference-minute") {
      options.referenceMinute = number;
    } else if (name == "--window") {
      // At least 1, because MeanCpuMs divides by the number of cycles in the window.
      options.window = std::max(1, static_cast<int>(number));
    } else {
      return std::nullopt;
    }
  }
  // Worked out after the loop, so that --minutes counts wherever it stands. A run of 60 minutes
  // gets 5, a run of 9 minutes gets 3.
  if (options.referenceMinute < 0) options.referenceMinute = std::min(5.0, options.minutes / 3);
  return options;
}

struct CycleSample {
  int cycle = 0;
  double elapsedSeconds = 0;
  // Totals as read at the end of the cycle; the CPU time in here has been adding up since the
  // process started.
  ProcessFigures figures;
  std::int64_t cpuNs = 0;  // this cycle's CPU time
  std::int64_t idleBytesRead = 0;
};

void PrintSample(const CycleSample& sample) {
  // 125.7 seconds print as 2:05. The CPU column is this cycle's share in ms, while the ticks
  // column is the running total.
  std::printf("%6d %6.0f:%02d %9lld %5lld %4lld %10.1f %8lld %10lld\n", sample.cycle,
              std::floor(sample.elapsedSeconds / 60), static_cast<int>(sample.elapsedSeconds) % 60,
              static_cast<long long>(sample.figures.rssKiB),
              static_cast<long long>(sample.figures.descriptors),
              static_cast<long long>(sample.figures.threads), sample.cpuNs / 1e6,
              static_cast<long long>(sample.figures.cpuTicks),
              static_cast<long long>(sample.idleBytesRead));
  // Pushes the line out at once, so that a long run can be followed when its output goes to a file
  // or pipe.
  std::fflush(stdout);
}

// The range must not be empty, as its length is the divisor; main makes sure of that with a window
// of at least 1. Nanoseconds are turned into milliseconds.
double MeanCpuMs(std::vector<CycleSample>::const_iterator first,
                 std::vector<CycleSample>::const_iterator last) {
  double total = 0;
  for (auto it = first; it != last; ++it) total += static_cast<double>(it->cpuNs);
  return total / 1e6 / static_cast<double>(last - first);
}

// Identifies the tested program by its modification time and size, so that a saved output can be
// matched to a build.
std::string BuildOf(const char* path) {
  struct stat info = {};
  if (stat(path, &info) != 0) return "missing";
  char when[32] = {};
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&info.st_mtime));
  return std::string("built ") + when + ", " + std::to_string(info.st_size) + " bytes";
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<SoakOptions> parsed = ParseOptions(argc, argv);
  if (!parsed) {
    std::fprintf(stderr,
                 "usage: soak_run [--minutes=N] [--idle-seconds=S] [--reference-minute=M] "
                 "[--window=K]\n");
    return kRunFailed;
  }
  const SoakOptions& options = *parsed;
  std::printf("soak: %s (%s)\n", TYPE7402_PROGRAM, BuildOf(TYPE7402_PROGRAM).c_str());
  std::printf("soak: %.1f minutes, rest %d s per cycle, reference at minute %.1f, window %d\n",
              options.minutes, options.idleSeconds, options.referenceMinute, options.window);

  ProgramRun run({});
  // Cycles begin with a key press, so the program must already be at rest before the first one.
  if (!run.Terminal().Started() || !run.WaitResting()) {
    std::fprintf(stderr, "soak: the program did not reach its resting screen\n%s",
                 run.Terminal().Screen().c_str());
    return kRunFailed;
  }
  const int pid = run.Terminal().Pid();
  SoakCycle soakCycle(run, options.idleSeconds);
  std::printf("soak: program pid %d\n", pid);
  std::printf("%6s %9s %9s %5s %4s %10s %8s %10s\n", "cycle", "elapsed", "rss_KiB", "fds", "thr",
              "cpu_ms", "ticks", "idle_rd");

  const auto start = Clock::now();
  const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  std::vector<CycleSample> samples;
  // Read after the program came to rest, which keeps its start-up out of the first cycle's CPU
  // time.
  ProcessFigures previous = ReadProcessFigures(pid);
  // The time is tested only between cycles, so the last cycle is completed even when it runs past
  // the limit.
  while (seconds() < options.minutes * 60) {
    std::string failure;
    // A failed step ends the run at once with status 2, without a verdict on the samples so far.
    if (!soakCycle.Run(failure)) {
      std::fprintf(stderr, "soak: cycle %zu failed at %.0f s: %s\n", samples.size() + 1, seconds(),
                   failure.c_str());
      return kRunFailed;
    }
    CycleSample sample;
    sample.cycle = static_cast<int>(samples.size()) + 1;
    sample.elapsedSeconds = seconds();
    sample.figures = ReadProcessFigures(pid);
    // A figure of -1 would distort the differences and the verdict, so an incomplete reading ends
    // the run.
    if (!sample.figures.Complete()) {
      std::fprintf(stderr, "soak: /proc/%d could not be read\n", pid);
      return kRunFailed;
    }
    // The kernel's figure is a running total: 1250 ms now and 1000 ms after the previous cycle
    // make 250 ms for this one.
    sample.cpuNs = sample.figures.cpuNs - previous.cpuNs;
    sample.idleBytesRead = soakCycle.IdleBytesRead();
    previous = sample.figures;
    PrintSample(sample);
    samples.push_back(sample);
  }

  // Collected before the program is told to quit; both results enter the verdict only at the end.
  const std::string violations = run.Violations();
  const int quitStatus = run.Quit();

  // The reference is the first cycle that ends after the reference minute.
  const auto reference =
      std::find_if(samples.begin(), samples.end(), [&](const CycleSample& sample) {
        // With the reference at minute 5, cycles ending at 290 s and 335 s make the second one the
        // reference.
        return sample.elapsedSeconds >= options.referenceMinute * 60;
      });
  // Includes the reference cycle itself, and is 0 when no cycle ended late enough. The test below
  // then returns before `reference` is dereferenced.
  const std::ptrdiff_t afterReference = samples.end() - reference;
  if (afterReference < 2) {
    std::printf("soak: FAIL: %td cycles after the reference minute, at least 2 are needed\n",
                afterReference);
    return kCriteriaFailed;
  }
  const CycleSample& last = samples.back();
  // Half the cycles at most, so that the first and last windows never share one. With 7 cycles and
  // a window of 15, three are averaged at each end and the middle one is left out.
  const std::ptrdiff_t window = std::min<std::ptrdiff_t>(options.window, afterReference / 2);
  const double firstCpuMs = MeanCpuMs(reference, reference + window);
  const double lastCpuMs = MeanCpuMs(samples.end() - window, samples.end());
  const std::int64_t rssGrowth = last.figures.rssKiB - reference->figures.rssKiB;
  // Relative to the first window: 200 ms rising to 215 ms is 0.075 and holds, 225 ms is 0.125 and
  // fails.
  const double cpuChange = (lastCpuMs - firstCpuMs) / firstCpuMs;

  // The limit works both ways, so memory that shrinks by more than 64 KiB fails as well.
  const bool rssHolds = rssGrowth <= kRssToleranceKiB && rssGrowth >= -kRssToleranceKiB;
  const bool descriptorsHold = last.figures.descriptors == reference->figures.descriptors;
  const bool cpuHolds = cpuChange <= kCpuTolerance && cpuChange >= -kCpuTolerance;
  const bool quitHolds = quitStatus == 0 && violations.empty();
  std::printf("soak: %zu cycles in %.1f minutes\n", samples.size(), last.elapsedSeconds / 60);
  std::printf("soak: %s rss %lld KiB at cycle %d (%.1f min), %lld KiB at the end: %+lld KiB\n",
              rssHolds ? "ok  " : "FAIL", static_cast<long long>(reference->figures.rssKiB),
              reference->cycle, reference->elapsedSeconds / 60,
              static_cast<long long>(last.figures.rssKiB), static_cast<long long>(rssGrowth));
  std::printf("soak: %s descriptors %lld at cycle %d, %lld at the end\n",
              descriptorsHold ? "ok  " : "FAIL",
              static_cast<long long>(reference->figures.descriptors), reference->cycle,
              static_cast<long long>(last.figures.descriptors));
  // The printed cycle ranges include both ends, hence the 1 taken off and added: a reference at
  // cycle 12 with a window of 15 prints 12-26.
  std::printf("soak: %s cpu per cycle %.1f ms (cycles %d-%d), %.1f ms (cycles %d-%d): %+.1f %%\n",
              cpuHolds ? "ok  " : "FAIL", firstCpuMs, reference->cycle,
              reference->cycle + static_cast<int>(window) - 1, lastCpuMs,
              last.cycle - static_cast<int>(window) + 1, last.cycle, cpuChange * 100);
  std::printf("soak: %s quit with status %d, %s\n", quitHolds ? "ok  " : "FAIL", quitStatus,
              violations.empty() ? "no protocol violations" : violations.c_str());
  const bool holds = rssHolds && descriptorsHold && cpuHolds && quitHolds;
  std::printf("soak: verdict %s\n", holds ? "PASS" : "FAIL");
  return holds ? 0 : kCriteriaFailed;
}
