#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/call_result.h"
#include "platform/base/unique_fd.h"
#include "platform/files/file_calls.h"

struct stat;

namespace type7402 {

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

}  // namespace type7402
