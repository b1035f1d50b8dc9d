#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "support/temporary_directory.h"

namespace type7402 {

// A fresh directory that is the current one for the life of the object, so
// that names typed at the prompt land in it.
class TempDirectory {
 public:
  TempDirectory() : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  void Put(const std::string& name, const std::string& content) const {
    std::ofstream(path + "/" + name, std::ios::binary) << content;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Has(const std::string& name) const {
    struct stat st {};
    return stat((path + "/" + name).c_str(), &st) == 0;
  }

 private:
  TemporaryDirectory directory{"type7402-phone-test"};
  std::filesystem::path previous;

 public:
  const std::string& path = directory.Path();
};

}  // namespace type7402
