#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/call_result.h"
#include "platform/file_calls.h"
#include "platform/unique_fd.h"

struct stat;

namespace type7402 {

// File names as the technician types them: code page 437 bytes, "\" or "/"
// between components. Each component is matched case-insensitively against
// what exists on disk, so "X.CNF" finds x.cnf; a component that matches
// nothing is kept as typed. Characters above 127 are stored on the file
// system in their UTF-8 form. Returns the path to open.
std::string ResolveDosName(std::string_view dosName);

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
  // kReadAheadBytes, not one per record.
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

 private:
  UniqueFd fd;
  std::string path;
  int failure = 0;  // errno of the failed call, or a mark for a device or a pipe
  std::vector<std::uint8_t> readAhead;
  std::size_t aheadFrom = 0;  // the next unread byte of readAhead
  std::size_t aheadTo = 0;    // the end of what readAhead holds
  bool atEnd = false;
};

// A file saved by its DOS name, replacing any earlier file atomically: the
// bytes go to a temporary file in the target's directory, which is flushed
// to disk and renamed over the target only when everything was written. A
// save that fails or is abandoned leaves the earlier file as it was and no
// temporary file behind. The new file keeps the earlier one's permission
// bits (and owner, where allowed); a symbolic link is followed and its
// target replaced. Temporary files that earlier saves of the same target
// left behind when killed (the user's own, over a minute old) are removed by
// the next save.
//
// When the directory takes no temporary file (closed to us, out of inodes)
// or the file system has no room to fill one, but the target itself is
// writable, the target is written in place: its earlier bytes are kept in
// memory, the new ones written over them without cutting the file first,
// and it is cut to the new length only once all of them are on disk. A
// failure at any point, or an abandoned save, puts the earlier bytes and
// length back.
class DosOutputFile {
 public:
  // The file's writes, flushes and truncations go through `calls`.
  explicit DosOutputFile(FileCalls& calls = SystemFileCalls());
  // Abandons a save that was not committed.
  ~DosOutputFile();
  DosOutputFile(const DosOutputFile&) = delete;
  DosOutputFile& operator=(const DosOutputFile&) = delete;

  // False when the file cannot be written (the earlier file is read-only,
  // not a regular file, or the directory is missing or closed to us).
  bool Create(std::string_view dosName);
  // Whether Create would succeed, found out without creating anything, so
  // that a check made long before the save leaves nothing behind should
  // the save never come: the name resolved and a link followed as Create
  // does, then an earlier file that is regular and writable, or else a
  // directory that takes a new file (searchable and writable, on a
  // writable file system with an inode and a block free).
  bool Check(std::string_view dosName);
  bool Write(std::span<const std::uint8_t> bytes);
  // Flushes and puts the new content in place; false when that failed, in
  // which case the earlier file is still there.
  bool Commit();
  // Drops what was written; the earlier file stays.
  void Abandon();

  // The path being written, and the system error (errno) of the call that
  // failed last: EISDIR for a directory, EACCES for an earlier file that is
  // a device or a pipe, ENOENT for an empty name.
  const std::string& Path() const { return targetPath; }
  int Error() const;
  // Why the last call failed, as one result: the path and the errno, the
  // reason in the C locale's wording, or "not a regular file" for a device
  // or a pipe (counted as EACCES).
  CallResult Failure() const;

 private:
  bool Fail(int reason);
  // What Create and Check share: the name resolved, a link followed, and
  // the earlier file, if any, found regular and writable. Sets targetPath
  // and targetExisted; `dangling` when a link points to no file yet.
  bool FindTarget(std::string_view dosName, bool& dangling, struct ::stat& existing);
  // A temporary file beside the target, with the mode (and, where allowed,
  // the owner) of the existing target, or the creation mode when `existing`
  // is null. False when the directory takes none.
  bool CreateTemporary(const struct ::stat* existing);
  // Opens the target for writing in place and keeps its earlier content.
  bool OpenInPlace();
  // Drops the temporary file and goes on in place, writing again what the
  // temporary file had been given.
  bool SwitchToInPlace();
  bool CommitInPlace();
  // Gives the target its earlier bytes and length back (or removes it when
  // this save created it) and closes it.
  void RestoreEarlier();
  void CloseDescriptor();

  FileCalls& calls;
  int error = 0;  // errno of the failed call, or a mark for a device or a pipe
  UniqueFd fd;
  std::string targetPath;
  std::string tempPath;  // empty while writing in place
  bool inPlace = false;
  bool targetExisted = false;
  // A file this save created in place (through a dangling link), removed
  // again when the save fails.
  std::string createdPath;
  // In place: the target's content before the save, and whether a byte of it
  // may have been overwritten.
  std::vector<std::uint8_t> earlier;
  bool touched = false;
  // Everything written so far, for a switch to writing in place.
  std::vector<std::uint8_t> written;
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
