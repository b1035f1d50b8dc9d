#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace type7402 {

// The menu and edit-field files are found in the current directory first,
// then in the program's data directory.

// The data directory for a program run from `executablePath`: `buildData`,
// the data built in the build tree, when the program lies inside that build
// tree; else share/type7402 beside the program's bin directory, wherever the
// installation was put. Empty when the program's path is unknown.
std::string ChooseDataDirectory(std::string_view executablePath, std::string_view buildData);

// Where one of the program's description files was looked for.
struct DescriptionFileLookup {
  // The file to read: the one found, else the name itself, so that the load
  // fails as it would have.
  std::string path;
  bool found = false;
  // The directories looked in, in order: the current directory, then the
  // data directory unless the file was found before it. Found, the file is
  // in the last of them.
  std::vector<std::string> placesLooked;
};

// Looks for `fileName` in the current directory, then in `dataDirectory`
// (none when empty). Only a file that is not there sends the lookup on: one
// that is there but cannot be opened (permission, a directory, a path
// through a file) counts as found, so the load reports that reason.
DescriptionFileLookup FindDescriptionFile(std::string_view dataDirectory,
                                          std::string_view fileName);

// The line that tells why the start failed on a description file: the
// file, where it was found, why it cannot be used and every place looked in.
std::string UnusableFileLine(std::string_view fileName, const DescriptionFileLookup& lookup,
                             std::string_view reason);

}  // namespace type7402
