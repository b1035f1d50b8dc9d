#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace type7402 {

// A fresh directory that is the current one for the life of the object, so
// that names typed at the prompt land in it.
class TempDirectory {
 public:
  TempDirectory() {
    char pattern[] = "/tmp/type7402_phone_testXXXXXX";
    path = mkdtemp(pattern);
    char* cwd = getcwd(nullptr, 0);
    previous = cwd;
    std::free(cwd);
    [[maybe_unused]] const int changed = chdir(path.c_str());
  }
  ~TempDirectory() {
    [[maybe_unused]] const int changed = chdir(previous.c_str());
    std::system(("rm -rf '" + path + "'").c_str());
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

  std::string path;

 private:
  std::string previous;
};

}  // namespace type7402
