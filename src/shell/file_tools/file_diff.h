#pragma once

#include <string>
#include <string_view>

namespace type7402 {

// Exit statuses of a --diff run.
inline constexpr int kDiffEqual = 0;
inline constexpr int kDiffDifferent = 1;
inline constexpr int kDiffUnreadable = 2;  // a file cannot be read or is no data file

struct FileDiff {
  int status = kDiffEqual;
  // A verdict line per area both files hold, then one line per differing
  // byte, as compare --list prints them.
  std::string out;
  std::string err;  // "type7402: FILE: reason" for a file not compared
};

// Compares two data files as Compare compares memory with a telephone, over
// the areas both hold; `first` takes memory's place, `second` the
// telephone's. The bytes are the files' own: the date a configuration file
// would have stamped on loading is left out.
FileDiff DiffFiles(std::string_view first, std::string_view second);

}  // namespace type7402
