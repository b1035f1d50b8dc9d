/*
 * Collects memory, thread, descriptor, CPU and read figures of a process from its /proc entries.
 * Each helper reads one kind of entry and returns -1 when that entry cannot be opened, and
 * ReadProcessFigures puts the results together for the caller to test with Complete.
 */
#include "soak_figures.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The number after "Name:" on its line of a /proc key-value file.
std::int64_t Field(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // The colon is part of the match, so a longer name with the same beginning is passed over.
    // "VmRSS:  5120 kB" yields 5120, as the extraction stops at the unit.
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream value(line.substr(name.size() + 1));
    std::int64_t number = -1;
    value >> number;
    return number;
  }
  return -1;
}

std::int64_t CountDescriptors(const std::string& directory) {
  std::error_code failure;
  std::int64_t count = 0;
  for (fs::directory_iterator it(directory, failure), end; !failure && it != end;
       it.increment(failure))
    ++count;
  // An error part way through gives -1 rather than the entries counted so far.
  return failure ? -1 : count;
}

std::int64_t SchedstatNs(const std::string& taskDirectory) {
  std::error_code failure;
  std::int64_t total = 0;
  for (fs::directory_iterator it(taskDirectory, failure), end; !failure && it != end;
       it.increment(failure)) {
    std::ifstream in(it->path() / "schedstat");
    std::int64_t onCpuNs = -1;
    // One thread that cannot be read, for instance because it ended after being listed, voids the
    // whole sum instead of making it too small.
    if (!(in >> onCpuNs)) return -1;
    total += onCpuNs;
  }
  return failure ? -1 : total;
}

// Fields 14 and 15 of /proc/PID/stat; the name in field 2 may hold blanks,
// so counting starts after its closing parenthesis.
std::int64_t StatTicks(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The last parenthesis is searched for, since the name may itself contain one.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  std::int64_t utime = -1, stime = -1;
  // The first word after the name is field 3, so numbering starts there; a text that ends before
  // field 15 leaves stime at -1.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stoll(field);
    if (number == 15) stime = std::stoll(field);
  }
  return utime < 0 || stime < 0 ? -1 : utime + stime;
}

}  // namespace

// The entries are read one after another, so the figures are close in time but not a single
// snapshot.
ProcessFigures ReadProcessFigures(int pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  ProcessFigures figures;
  figures.rssKiB = Field(base + "/status", "VmRSS");
  figures.threads = Field(base + "/status", "Threads");
  figures.descriptors = CountDescriptors(base + "/fd");
  figures.cpuNs = SchedstatNs(base + "/task");
  figures.cpuTicks = StatTicks(base + "/stat");
  figures.readBytes = Field(base + "/io", "rchar");
  return figures;
}
