#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace type7402 {

// read(2) calls this process has made so far (syscr of /proc/self/io).
// Taking the figure costs reads of its own: ReadCallsSince subtracts them.
inline std::uint64_t ReadCalls() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);) {
    if (line.rfind("syscr:", 0) == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

inline std::uint64_t ReadCallsSince(std::uint64_t start) {
  static const std::uint64_t cost = [] {
    const std::uint64_t first = ReadCalls();
    return ReadCalls() - first;
  }();
  return ReadCalls() - start - cost;
}

}  // namespace type7402
