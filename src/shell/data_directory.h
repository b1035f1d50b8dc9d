#pragma once

#include <string>
#include <string_view>

namespace type7402 {

// The menu and edit-field files are found in the current directory first,
// then in the program's data directory.

// The data directory for a program run from `executablePath`: `buildData`,
// the data built in the build tree, when the program lies inside that build
// tree; else share/type7402 beside the program's bin directory, wherever the
// installation was put. Empty when the program's path is unknown.
std::string ChooseDataDirectory(std::string_view executablePath, std::string_view buildData);

// The program's data directory, set once at start-up.
void SetDataDirectory(std::string directory);

// The file to read for one of the program's description files: the name
// itself when it exists in the current directory, else the file of that name
// in the data directory when it exists there, else the name, so that the
// load fails as it would have.
std::string DescriptionFilePath(std::string_view fileName);

}  // namespace type7402
