#include "platform/files/dos_output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/dos_name.h"
#include "platform/files/file_failure.h"

namespace type7402 {
namespace {

bool WriteAllAt(FileCalls& calls, int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = calls.WriteAt(fd, bytes, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

// Errors after which a file system may still take bytes written over a
// file's existing blocks.
bool NoRoom(int error) { return error == ENOSPC || error == EDQUOT; }

// The temporary file of a save: hidden, beside its target, six characters
// that mkostemp picks from letters and digits.
constexpr std::string_view kTemporarySuffix = "XXXXXX";

std::string TemporaryPattern(const std::string& targetPath) {
  return DirectoryOf(targetPath) + "/." + BaseOf(targetPath) + "." + std::string(kTemporarySuffix);
}

bool IsTemporaryOf(std::string_view name, std::string_view base) {
  const std::size_t suffixAt = base.size() + 2;
  if (name.size() != suffixAt + kTemporarySuffix.size() || !name.starts_with('.') ||
      name.substr(1, base.size()) != base || name[base.size() + 1] != '.') {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(suffixAt), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// A save cut short (the program killed between writing and renaming) leaves
// its temporary file behind. The next save of the same target removes such
// files: only the user's own regular files of exactly the pattern, and only
// those untouched for a minute, so that a save still under way in another
// run keeps its file. Their age is counted on the clock that stamped them,
// the file system's: `now` is the modification time of the save's own new
// temporary file, which a file server with a clock of its own sets as well.
constexpr time_t kStaleTemporarySeconds = 60;

void RemoveStaleTemporaries(const std::string& targetPath, time_t now) {
  DIR* dir = opendir(DirectoryOf(targetPath).c_str());
  if (dir == nullptr) return;
  const std::string base = BaseOf(targetPath);
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, base)) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    if (now - st.st_mtime > kStaleTemporarySeconds) stale.emplace_back(entry->d_name);
  }
  for (const std::string& name : stale) unlinkat(dirfd(dir), name.c_str(), 0);
  closedir(dir);
}

mode_t CreationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

namespace {

// In a sticky world-writable directory (such as /tmp) anyone may plant a
// link, so one is followed only when the user or the directory's owner owns
// it, as the kernel's protected_symlinks rule does for opens.
bool MayFollowLink(const std::string& linkPath, const struct stat& linkStat) {
  struct stat dirStat {};
  if (stat(DirectoryOf(linkPath).c_str(), &dirStat) != 0) return false;
  const bool stickyShared = (dirStat.st_mode & S_ISVTX) != 0 && (dirStat.st_mode & S_IWOTH) != 0;
  return !stickyShared || linkStat.st_uid == geteuid() || linkStat.st_uid == dirStat.st_uid;
}

// Where a file created through the dangling link `path` would appear: its
// chain of links followed to the first name that is no link (still a link
// when the chain is too long to follow).
std::string DanglingLinkEnd(std::string path) {
  constexpr int kMostLinks = 40;  // as the kernel follows, before ELOOP
  for (int i = 0; i < kMostLinks; ++i) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> target(PATH_MAX);
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
    const std::string next(target.data(), static_cast<std::size_t>(n));
    path = next.starts_with('/') ? next : DirectoryOf(path) + "/" + next;
  }
  return path;
}

// 0 when `directory` takes a new file, else the errno its creation would
// meet: the directory missing or closed to us, a read-only file system
// (EROFS), or no inode or block left (ENOSPC). A file system that counts no
// inodes or blocks (reports none at all) is taken to have room.
int NewFileRefusal(const std::string& directory) {
  struct stat st {};
  if (stat(directory.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  struct statvfs fs {};
  if (statvfs(directory.c_str(), &fs) != 0) return 0;
  // Blocks kept back for root are root's to use.
  const fsblkcnt_t blocks = geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
  if ((fs.f_files != 0 && fs.f_favail == 0) || (fs.f_blocks != 0 && blocks == 0)) return ENOSPC;
  return 0;
}

}  // namespace

DosOutputFile::DosOutputFile(FileCalls& givenCalls) : calls(givenCalls) {}

DosOutputFile::~DosOutputFile() { Abandon(); }

bool DosOutputFile::Fail(int reason) {
  error = reason;
  return false;
}

void DosOutputFile::CloseDescriptor() { fd.Reset(); }

bool DosOutputFile::CreateTemporary(const struct ::stat* existing) {
  std::string temp = TemporaryPattern(targetPath);
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  fd.Reset(mkostemp(name.data(), O_CLOEXEC));
  if (!fd.Valid()) return false;
  tempPath = name.data();
  // Just made, so never stale itself.
  if (struct stat made{}; fstat(fd.Get(), &made) == 0) {
    RemoveStaleTemporaries(targetPath, made.st_mtime);
  }
  if (existing == nullptr) {
    fchmod(fd.Get(), CreationMode());
    return true;
  }
  // The new file takes the old one's mode and, where allowed, its owner.
  fchmod(fd.Get(), existing->st_mode & 07777);
  if (existing->st_uid != geteuid() || existing->st_gid != getegid()) {
    // Allowed only to a privileged user or for a group we belong to.
    [[maybe_unused]] const int ignored = fchown(fd.Get(), existing->st_uid, existing->st_gid);
    fchmod(fd.Get(), existing->st_mode & 07777);
  }
  return true;
}

int DosOutputFile::Error() const { return ErrnoOf(error); }

CallResult DosOutputFile::Failure() const { return FailureOf(error, targetPath); }

bool DosOutputFile::FindTarget(std::string_view dosName, bool& dangling, struct ::stat& existing) {
  Abandon();
  error = 0;
  targetPath.clear();
  written.clear();
  targetExisted = false;
  dangling = false;
  if (dosName.empty()) return Fail(ENOENT);
  targetPath = ResolveDosName(dosName);

  // Replace what a symbolic link points to, not the link.
  struct stat linkStat {};
  if (lstat(targetPath.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
    // The kernel refuses such a link with EACCES too.
    if (!MayFollowLink(targetPath, linkStat)) return Fail(EACCES);
    if (char* real = realpath(targetPath.c_str(), nullptr)) {
      targetPath = real;
      std::free(real);
    } else {
      dangling = true;
    }
  }

  targetExisted = !dangling && stat(targetPath.c_str(), &existing) == 0;
  if (targetExisted && !S_ISREG(existing.st_mode)) {
    return Fail(S_ISDIR(existing.st_mode) ? EISDIR : NotRegular(existing.st_mode));
  }
  if (targetExisted && access(targetPath.c_str(), W_OK) != 0) return Fail(errno);
  return true;
}

bool DosOutputFile::Check(std::string_view dosName) {
  bool dangling = false;
  struct stat st {};
  if (!FindTarget(dosName, dangling, st)) return false;
  // A writable earlier file takes the save, in place if need be.
  if (targetExisted) return true;
  const std::string created = dangling ? DanglingLinkEnd(targetPath) : targetPath;
  struct stat end {};
  if (dangling && lstat(created.c_str(), &end) == 0 && S_ISLNK(end.st_mode)) return Fail(ELOOP);
  const int refusal = NewFileRefusal(DirectoryOf(created));
  return refusal == 0 || Fail(refusal);
}

bool DosOutputFile::Create(std::string_view dosName) {
  bool dangling = false;
  struct stat st {};
  if (!FindTarget(dosName, dangling, st)) return false;
  if (!dangling) {
    if (CreateTemporary(targetExisted ? &st : nullptr)) return true;
    if (!targetExisted) return Fail(errno);
  }
  // The directory takes no temporary file (or the link points nowhere yet).
  return OpenInPlace();
}

bool DosOutputFile::OpenInPlace() {
  fd.Reset(open(targetPath.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd.Valid()) return Fail(errno);
  inPlace = true;
  touched = false;
  earlier.clear();
  createdPath.clear();
  if (!targetExisted) {
    if (char* real = realpath(targetPath.c_str(), nullptr)) {
      createdPath = real;
      std::free(real);
    }
    return true;
  }
  // The earlier content, to put back should the save fail half way.
  std::uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = pread(fd.Get(), chunk, sizeof chunk, static_cast<off_t>(earlier.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int reason = errno;
      CloseDescriptor();
      inPlace = false;
      return Fail(reason);
    }
    if (n == 0) return true;
    earlier.insert(earlier.end(), chunk, chunk + n);
  }
}

bool DosOutputFile::SwitchToInPlace() {
  CloseDescriptor();
  unlink(tempPath.c_str());
  tempPath.clear();
  if (!OpenInPlace()) return false;
  touched = true;
  if (WriteAllAt(calls, fd.Get(), written, 0)) return true;
  const int reason = errno;
  RestoreEarlier();
  return Fail(reason);
}

bool DosOutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (!fd.Valid()) return Fail(EBADF);
  const auto at = static_cast<off_t>(written.size());
  written.insert(written.end(), bytes.begin(), bytes.end());
  touched = touched || (inPlace && !bytes.empty());
  if (WriteAllAt(calls, fd.Get(), bytes, at)) return true;
  const int reason = errno;
  // A full file system may still take the new bytes over the old ones.
  if (!inPlace && NoRoom(reason) && targetExisted) return SwitchToInPlace();
  Abandon();
  return Fail(reason);
}

bool DosOutputFile::Commit() {
  if (!fd.Valid()) return Fail(EBADF);
  error = 0;
  if (inPlace) return CommitInPlace();
  // The first call that fails gives the reason; the others still run.
  const auto step = [this](bool done) {
    if (!done && error == 0) error = errno;
    return done;
  };
  bool ok = step(calls.Sync(fd.Get()) == 0);
  ok = step(fd.Close() == 0) && ok;
  if (ok) ok = step(rename(tempPath.c_str(), targetPath.c_str()) == 0);
  if (!ok) {
    // Some file systems find out only on the flush that they have no room.
    if (NoRoom(error) && targetExisted) {
      error = 0;
      return SwitchToInPlace() && CommitInPlace();
    }
    unlink(tempPath.c_str());
    tempPath.clear();
    return false;
  }
  tempPath.clear();
  // Make the rename itself durable; the new content is complete either way.
  const UniqueFd dir(open(DirectoryOf(targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Valid()) fsync(dir.Get());
  return true;
}

bool DosOutputFile::CommitInPlace() {
  // All of the new content is on disk before the file is cut to its length:
  // until then the earlier bytes past the new end are still there.
  bool ok = calls.Sync(fd.Get()) == 0;
  if (ok && earlier.size() > written.size()) {
    ok = calls.Truncate(fd.Get(), static_cast<off_t>(written.size())) == 0 &&
         calls.Sync(fd.Get()) == 0;
  }
  if (!ok) {
    const int reason = errno;
    RestoreEarlier();
    return Fail(reason);
  }
  // The content is complete and on disk; a failing close cannot undo that.
  CloseDescriptor();
  inPlace = false;
  earlier.clear();
  return true;
}

void DosOutputFile::RestoreEarlier() {
  if (!fd.Valid()) return;
  if (!targetExisted) {
    if (!createdPath.empty()) unlink(createdPath.c_str());
  } else if (touched) {
    // The earlier bytes go back over the same blocks, which needs no room.
    WriteAllAt(calls, fd.Get(), earlier, 0);
    calls.Truncate(fd.Get(), static_cast<off_t>(earlier.size()));
    calls.Sync(fd.Get());
  }
  CloseDescriptor();
  inPlace = false;
  touched = false;
  earlier.clear();
}

void DosOutputFile::Abandon() {
  if (inPlace) {
    RestoreEarlier();
    return;
  }
  CloseDescriptor();
  if (!tempPath.empty()) {
    unlink(tempPath.c_str());
    tempPath.clear();
  }
}

}  // namespace type7402
