#include "shell/app/data_directory.h"

#include <cerrno>
#include <utility>

#include "platform/files/dos_input_file.h"
#include "platform/files/path_names.h"

namespace type7402 {
namespace {

std::string_view ParentOf(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

// Whether the lookup ends at `path`: the file opens, or it is there in a way
// that cannot be looked past (refused by permission, a directory, a broken
// path), so the load fails with that reason. Only a file that is not there
// sends the lookup on.
bool EndsLookup(std::string_view path) {
  DosInputFile file;
  return file.Open(path) || file.Error() != ENOENT;
}

}  // namespace

std::string ChooseDataDirectory(std::string_view executablePath, std::string_view buildData) {
  if (executablePath.empty()) return {};
  const std::string_view buildRoot = ParentOf(buildData);
  const bool inBuildTree = !buildRoot.empty() && executablePath.size() > buildRoot.size() &&
                           executablePath.starts_with(buildRoot) &&
                           executablePath[buildRoot.size()] == '/';
  if (inBuildTree) return std::string(buildData);
  return JoinPath(ParentPath(ParentPath(executablePath)), "share/type7402");
}

DescriptionFileLookup FindDescriptionFile(std::string_view dataDirectory,
                                          std::string_view fileName) {
  DescriptionFileLookup lookup;
  const std::string current = CurrentDirectory();
  lookup.placesLooked.push_back(current.empty() ? std::string(".") : current);
  if (EndsLookup(fileName)) {
    lookup.path = fileName;
    lookup.found = true;
    return lookup;
  }
  if (!dataDirectory.empty()) {
    lookup.placesLooked.emplace_back(dataDirectory);
    std::string inDataDirectory = std::string(dataDirectory) + "/" + std::string(fileName);
    if (EndsLookup(inDataDirectory)) {
      lookup.path = std::move(inDataDirectory);
      lookup.found = true;
      return lookup;
    }
  }
  lookup.path = fileName;
  return lookup;
}

std::string UnusableFileLine(std::string_view fileName, const DescriptionFileLookup& lookup,
                             std::string_view reason) {
  std::string line(fileName);
  if (lookup.found) line += " in " + lookup.placesLooked.back();
  line += ": ";
  line += reason;
  line += " (looked in ";
  for (std::size_t i = 0; i < lookup.placesLooked.size(); ++i) {
    if (i > 0) line += ", then ";
    line += lookup.placesLooked[i];
  }
  line += ")";
  return line;
}

}  // namespace type7402
