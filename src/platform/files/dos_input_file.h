#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/call_result.h"
#include "platform/base/unique_fd.h"

namespace type7402 {

// A file opened for reading by its DOS name. Only regular files open: a
// directory, a device or a pipe is refused, so nothing can hang on it.
class DosInputFile {
 public:
  DosInputFile() = default;
  ~DosInputFile();
  DosInputFile(const DosInputFile&) = delete;
  DosInputFile& operator=(const DosInputFile&) = delete;

  // On failure errno holds the system's reason (EISDIR for a directory).
  bool Open(std::string_view dosName);
  // Fills `buffer` as far as the file goes; returns the number of bytes
  // read (less than the buffer's size at the end of the file), or -1 when
  // reading failed. Small reads are served from a read-ahead of
  // kReadAheadBytes, so a file of fixed records costs one read(2) per
  // kReadAheadBytes, not one per record. A smaller file gets a read-ahead
  // of its own size (at least kSmallestReadAhead), so that the memory a
  // read touches is that of the file.
  std::ptrdiff_t Read(std::span<std::uint8_t> buffer);
  // False when the close reported an error.
  bool Close();
  // The path the last Open resolved to, and the system error (errno) of the
  // call that failed last: EISDIR for a directory, EACCES for a device or a
  // pipe, ENOENT for an empty name.
  const std::string& Path() const { return path; }
  int Error() const;
  // Why the last Open or Read failed, as one result: the path and the
  // errno, the reason in the C locale's wording, or "not a regular file"
  // for a device or a pipe (counted as EACCES).
  CallResult Failure() const;

  static constexpr std::size_t kReadAheadBytes = 65536;
  static constexpr std::size_t kSmallestReadAhead = 4096;

 private:
  UniqueFd fd;
  std::string path;
  int failure = 0;  // errno of the failed call, or a mark for a device or a pipe
  std::vector<std::uint8_t> readAhead;
  std::size_t readAheadBytes = kReadAheadBytes;  // for the file open now
  std::size_t aheadFrom = 0;                     // the next unread byte of readAhead
  std::size_t aheadTo = 0;                       // the end of what readAhead holds
  bool atEnd = false;
};
// True when the file can be opened for reading.
bool DosFileExists(std::string_view dosName);

// DOS error codes of a failed open.
inline constexpr std::uint16_t kDosFileNotFound = 2;
inline constexpr std::uint16_t kDosPathNotFound = 3;
inline constexpr std::uint16_t kDosAccessDenied = 5;

// The DOS error code of an open that failed with the system error `error`
// (errno, as DosInputFile::Open left it).
std::uint16_t DosOpenErrorCode(int error);

}  // namespace type7402
