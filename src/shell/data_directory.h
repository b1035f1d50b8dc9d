#pragma once

#include <string>
#include <string_view>

namespace type7402 {

// Where the menu and edit-field files are found: the current directory
// first, then the program's data directory.
struct DataDirectories {
  std::string buildData;    // the data built beside the program in its build tree
  std::string installData;  // share/type7402 of the installation
};

// The data directory for a program run from `executablePath`: the build
// tree's data when the program lies inside that build tree, else the
// installed one.
std::string ChooseDataDirectory(std::string_view executablePath, const DataDirectories& dirs);

// The program's data directory, set once at start-up.
void SetDataDirectory(std::string directory);

// The file to read for one of the program's description files: the name
// itself when it exists in the current directory, else the file of that name
// in the data directory when it exists there, else the name, so that the
// load fails as it would have.
std::string DescriptionFilePath(std::string_view fileName);

}  // namespace type7402
