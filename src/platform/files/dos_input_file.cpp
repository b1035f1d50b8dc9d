/*
 * Opens a regular file through its resolved DOS name and serves reads from a buffer refilled by
 * read(2). Open begins by closing the previous file, so one object can be used for several files
 * in turn. Read drains the buffered bytes between aheadFrom and aheadTo before it asks the system
 * for more, which keeps the bytes in file order. Failed calls leave their reason in `failure`,
 * from which Error and Failure build their answers.
 */
#include "platform/files/dos_input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/dos_name.h"
#include "platform/files/file_failure.h"

namespace type7402 {

DosInputFile::~DosInputFile() { Close(); }

bool DosInputFile::Open(std::string_view dosName) {
  Close();
  failure = 0;
  path.clear();
  if (dosName.empty()) {
    failure = errno = ENOENT;
    return false;
  }
  path = ResolveDosName(dosName);
  // Non-blocking so that opening a pipe cannot wait for a writer.
  fd.Reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) {
    failure = errno;
    return false;
  }
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0) {
    failure = errno;
    // Closing may change errno, so it is set again from `failure` afterwards.
    Close();
    errno = failure;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    // Closed before the reason is stored, because Close overwrites `failure` when it fails itself.
    Close();
    if (S_ISDIR(st.st_mode)) {
      failure = errno = EISDIR;
    } else {
      failure = NotRegular(st.st_mode);
      errno = EACCES;
    }
    return false;
  }
  // A 100-byte file gets 4096 bytes, one of 10000 gets 10000, and one of 1000000 gets 65536.
  readAheadBytes =
      std::clamp(static_cast<std::size_t>(st.st_size), kSmallestReadAhead, kReadAheadBytes);
  return true;
}

std::ptrdiff_t DosInputFile::Read(std::span<std::uint8_t> buffer) {
  if (!fd.Valid()) return -1;
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    if (aheadFrom < aheadTo) {
      const std::size_t n = std::min(aheadTo - aheadFrom, buffer.size() - filled);
      std::copy_n(readAhead.begin() + static_cast<std::ptrdiff_t>(aheadFrom), n,
                  buffer.begin() + static_cast<std::ptrdiff_t>(filled));
      aheadFrom += n;
      filled += n;
      continue;
    }
    // Set once read(2) returns 0 and kept until Close, so later calls return 0 without asking the
    // system again.
    if (atEnd) break;
    // A request as large as the read-ahead goes straight into the caller's buffer.
    const std::size_t wanted = buffer.size() - filled;
    const bool direct = wanted >= kReadAheadBytes;
    if (!direct && readAhead.size() != readAheadBytes) readAhead.resize(readAheadBytes);
    std::uint8_t* into = direct ? buffer.data() + filled : readAhead.data();
    // A short count does not end the loop; only 0 means the end of the file.
    const ssize_t n = read(fd.Get(), into, direct ? wanted : readAhead.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      return -1;
    }
    if (n == 0) {
      atEnd = true;
      break;
    }
    if (direct) {
      filled += static_cast<std::size_t>(n);
    } else {
      aheadFrom = 0;
      aheadTo = static_cast<std::size_t>(n);
    }
  }
  return static_cast<std::ptrdiff_t>(filled);
}

CallResult DosInputFile::Failure() const { return FailureOf(failure, path); }

bool DosInputFile::Close() {
  // The vector keeps its memory; emptying the range is enough to stop old bytes reaching the next
  // file's reads.
  aheadFrom = aheadTo = 0;
  atEnd = false;
  if (!fd.Valid()) return true;
  const int result = fd.Close();
  if (result != 0) failure = errno;
  return result == 0;
}

int DosInputFile::Error() const { return ErrnoOf(failure); }

bool DosFileExists(std::string_view dosName) {
  DosInputFile file;
  return file.Open(dosName);
}

std::uint16_t DosOpenErrorCode(int error) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
      return kDosPathNotFound;
    default:
      // Refused by permission, or not a regular file.
      return kDosAccessDenied;
  }
}

}  // namespace type7402
