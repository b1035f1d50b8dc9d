#include "platform/files/path_names.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace type7402 {
namespace {

bool IsRoot(std::string_view path) {
  return !path.empty() && path.find_first_not_of('/') == std::string_view::npos;
}

}  // namespace

std::string ParentPath(std::string_view path) {
  if (path.empty() || IsRoot(path)) return std::string(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return parent.empty() ? std::string("/") : std::string(parent);
}

std::string FileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  if (directory.empty() || name.starts_with('/')) return std::string(name);
  std::string joined(directory);
  if (!joined.ends_with('/')) joined += '/';
  joined += name;
  return joined;
}

std::vector<std::string> DirectoryNames(const std::string& directory) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

std::optional<std::string> LinkTarget(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

std::optional<std::string> CanonicalPath(const std::string& path) {
  const std::unique_ptr<char, void (*)(void*)> resolved(realpath(path.c_str(), nullptr), free);
  if (resolved == nullptr) return std::nullopt;
  return std::string(resolved.get());
}

std::string CurrentDirectory() {
  const std::unique_ptr<char, void (*)(void*)> current(getcwd(nullptr, 0), free);
  return current == nullptr ? std::string() : std::string(current.get());
}

std::string AbsolutePath(const std::string& path) {
  return path.starts_with('/') ? path : JoinPath(CurrentDirectory(), path);
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

bool NameTaken(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

int LookError(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? 0 : errno;
}

int MakeDirectories(const std::string& givenPath, bool& created) {
  created = false;
  std::string path = givenPath;
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  // Each directory on the way, the last one being `path` itself.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const bool last = end == std::string::npos;
    const std::string step = path.substr(0, end);
    if (!step.empty() && !step.ends_with('/')) {
      if (mkdir(step.c_str(), 0777) == 0) {
        created = last;
      } else if (errno != EEXIST) {
        return errno;
      } else if (!IsDirectory(step)) {
        return ENOTDIR;
      }
    }
    if (last) return 0;
  }
}

int SetMode(const std::string& path, unsigned mode) {
  return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int ChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0 ? 0 : errno; }

}  // namespace type7402
