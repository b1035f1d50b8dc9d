/*
 * Writes input files into one temporary directory that lasts for the whole process. A failure
 * aborts the run, so no caller goes on with a missing or partial file.
 */
#include "support/scratch_directory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace type7402 {
namespace {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable string.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "type7402-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("type7402 fuzz: cannot create a scratch directory");
      std::abort();
    }
    path = pattern;
  }
  ~ScratchDirectory() {
    // With an error code remove_all reports file errors there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  std::filesystem::path path;
};

}  // namespace

std::string WriteScratchFile(std::string_view name, std::span<const std::uint8_t> bytes) {
  // Created on the first call and shared by the later ones.
  static const ScratchDirectory directory;
  const std::filesystem::path file = directory.path / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream, so the test below also catches a late write error.
  out.close();
  if (!out) {
    std::fprintf(stderr, "type7402 fuzz: cannot write %s\n", file.c_str());
    std::abort();
  }
  return file.string();
}

}  // namespace type7402
