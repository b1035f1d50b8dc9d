#pragma once

#include <cstdint>
#include <string>

// What the kernel shows of a running process under /proc: resident memory,
// open descriptors, CPU time and bytes read.
struct ProcessFigures {
  std::int64_t rssKiB = -1;       // VmRSS of /proc/PID/status
  std::int64_t descriptors = -1;  // entries of /proc/PID/fd
  std::int64_t threads = -1;      // Threads of /proc/PID/status
  // Time on a CPU summed over the threads (/proc/PID/task/*/schedstat), ns.
  std::int64_t cpuNs = -1;
  // utime + stime of /proc/PID/stat in clock ticks, a coarse cross-check.
  std::int64_t cpuTicks = -1;
  std::int64_t readBytes = -1;  // rchar of /proc/PID/io

  bool Complete() const {
    return rssKiB >= 0 && descriptors >= 0 && threads >= 0 && cpuNs >= 0 && cpuTicks >= 0 &&
           readBytes >= 0;
  }
};

ProcessFigures ReadProcessFigures(int pid);
