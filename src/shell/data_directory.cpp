/*
 * Keeps one directory string for the whole process and resolves description file names against it.
 * A name resolved before SetDataDirectory has run, or after it stored an empty string, comes back
 * unchanged.
 */
#include "shell/data_directory.h"

#include <filesystem>
#include <utility>

#include "platform/dos_files.h"

namespace type7402 {
namespace {

std::string& StoredDataDirectory() {
  static std::string directory;
  return directory;
}

// Trailing slashes go first, so "/src/build/" and "/src/build" both give "/src". A path without a
// slash, or directly below the root, gives an empty result.
std::string_view ParentOf(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

}  // namespace

std::string ChooseDataDirectory(std::string_view executablePath, std::string_view buildData) {
  if (executablePath.empty()) return {};
  const std::string_view buildRoot = ParentOf(buildData);
  // The slash test keeps a sibling out: with root "/src/build", "/src/build2/bin/x" is not inside.
  const bool inBuildTree = !buildRoot.empty() && executablePath.size() > buildRoot.size() &&
                           executablePath.starts_with(buildRoot) &&
                           executablePath[buildRoot.size()] == '/';
  if (inBuildTree) return std::string(buildData);
  // "/opt/bin/x" gives "/opt/share/type7402".
  const std::filesystem::path prefix =
      std::filesystem::path(executablePath).parent_path().parent_path();
  return (prefix / "share" / "type7402").string();
}

void SetDataDirectory(std::string directory) { StoredDataDirectory() = std::move(directory); }

std::string DescriptionFilePath(std::string_view fileName) {
  if (DosFileExists(fileName) || StoredDataDirectory().empty()) return std::string(fileName);
  std::string inDataDirectory = StoredDataDirectory() + "/" + std::string(fileName);
  return DosFileExists(inDataDirectory) ? inDataDirectory : std::string(fileName);
}

}  // namespace type7402
