#pragma once

#include <string>
#include <string_view>

namespace type7402 {

// File names as the technician types them: code page 437 bytes, "\" or "/"
// between components. Each component is matched case-insensitively against
// what exists on disk, so "X.CNF" finds x.cnf; a component that matches
// nothing is kept as typed. Characters above 127 are stored on the file
// system in their UTF-8 form. Returns the path to open.
std::string ResolveDosName(std::string_view dosName);

// The directory part of a path ("." when it has none) and the name after
// its last "/".
std::string DirectoryOf(const std::string& path);
std::string BaseOf(const std::string& path);

}  // namespace type7402
