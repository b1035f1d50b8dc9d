#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace type7402 {

// Paths as plain strings, and the few questions the program asks the file
// system about them. Names split at '/' as the system splits them; nothing
// here follows "..".

// "a/b" for "a/b/c", "/" for "/a", "" for "a"; a path of separators only
// (the root) is its own parent. A trailing separator counts as an empty last
// name, so "a/b/" gives "a/b".
std::string ParentPath(std::string_view path);
// The last name: "c" for "a/b/c", "" for "a/b/".
std::string FileName(std::string_view path);
// `name` under `directory` ("a" and "b" make "a/b"); an absolute `name`
// stands alone, and an empty `directory` adds nothing.
std::string JoinPath(std::string_view directory, std::string_view name);

// The names in a directory, "." and ".." left out, in the order the system
// gives them; empty when it cannot be read.
std::vector<std::string> DirectoryNames(const std::string& directory);
// Where a symbolic link points, as it is written; nothing when `path` is no
// link or cannot be read.
std::optional<std::string> LinkTarget(const std::string& path);
// The absolute path with every link and "." or ".." resolved, of a path
// that is there; nothing otherwise.
std::optional<std::string> CanonicalPath(const std::string& path);
// The working directory; empty when it cannot be had.
std::string CurrentDirectory();
// `path` from the root: itself when absolute, else under the working
// directory.
std::string AbsolutePath(const std::string& path);

// What `path` names, links followed; false when it is not there or cannot
// be looked at.
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
// Whether `path` names anything, links followed.
bool Exists(const std::string& path);
// Whether anything, a dangling link included, is there by that name; a
// name that cannot be looked at does not count as taken.
bool NameTaken(const std::string& path);
// 0 when `path` can be looked at (links followed), else stat(2)'s errno.
int LookError(const std::string& path);

// Makes the directory `path` and every missing one above it (mode 0777
// less the umask): 0, or the errno of the step that failed (ENOTDIR when a
// name on the way is not a directory). `created` is true when `path` itself
// was made now.
int MakeDirectories(const std::string& path, bool& created);
// chmod(2) and chdir(2): 0, or the errno of the failure.
int SetMode(const std::string& path, unsigned mode);
int ChangeDirectory(const std::string& path);

}  // namespace type7402
