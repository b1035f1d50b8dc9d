#pragma once

#include <string>
#include <string_view>

namespace type7402 {

// Exit statuses of a --dump run.
inline constexpr int kDumpTaken = 0;       // a file the program would take
inline constexpr int kDumpRefused = 1;     // a file the program would refuse
inline constexpr int kDumpUnreadable = 2;  // a file that cannot be read

struct FileDump {
  int status = kDumpTaken;
  std::string out;  // the dump, UTF-8
  std::string err;  // the program's message for a refused or unreadable file
};

// Shows a file as the program reads it. Its first 16 bytes decide the kind:
// one of the three data-file signatures makes it a data file (each area in
// hex with file offsets, the used Country records, the date stamp, the
// Alternative Texts as characters), anything else is read as a short-number
// file (the records the importer would send, the first line it refuses).
FileDump DumpFile(std::string_view path);

}  // namespace type7402
