#include "platform/files/dos_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/cp437.h"
#include "platform/base/national_upcase.h"
#include "platform/base/utf8.h"

namespace type7402 {
namespace {

// Upper case for matching names: ASCII letters and the code page 437 letters
// that have both cases. Unlike the national upper case this folds nothing
// onto a different letter, so "æ.txt" and "Ä.TXT" stay different files.
constexpr CaseFold kNameFolds[] = {
    {129, 154},  // ü Ü
    {130, 144},  // é É
    {132, 142},  // ä Ä
    {134, 143},  // å Å
    {135, 128},  // ç Ç
    {145, 146},  // æ Æ
    {148, 153},  // ö Ö
    {164, 165},  // ñ Ñ
};

bool SameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldCase(kNameFolds, static_cast<std::uint8_t>(x)) ==
                  FoldCase(kNameFolds, static_cast<std::uint8_t>(y));
         });
}

// A name component as typed (code page 437) in its file-system form.
std::string ToFileSystem(std::string_view component) {
  std::string out;
  for (char c : component) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 128) {
      out.push_back(c);
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
  return out;
}

// A file-system name in code page 437 for matching; nothing when it is not
// UTF-8 or holds a character that code page 437 does not have.
std::optional<std::string> FromFileSystem(std::string_view name) {
  std::string out;
  Utf8Decoder decoder;
  for (char c : name) {
    char32_t character = 0;
    bool reuseByte = false;
    switch (decoder.Feed(static_cast<std::uint8_t>(c), character, reuseByte)) {
      case Utf8Decoder::Result::kNeedMore:
        break;
      case Utf8Decoder::Result::kInvalid:
        return std::nullopt;
      case Utf8Decoder::Result::kDone:
        if (character < 128) {
          out.push_back(static_cast<char>(character));
        } else if (std::optional<std::uint8_t> byte = UnicodeToCp437(character)) {
          out.push_back(static_cast<char>(*byte));
        } else {
          return std::nullopt;
        }
        break;
    }
  }
  if (decoder.Pending()) return std::nullopt;
  return out;
}

// The entry of `directory` that matches `component` case-insensitively; the
// first in byte order when several do, so the choice is always the same.
std::optional<std::string> FindEntry(const std::string& directory, std::string_view component) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    const std::optional<std::string> typed = FromFileSystem(name);
    if (!typed || !SameFolded(*typed, component)) continue;
    if (!found || name < *found) found = std::string(name);
  }
  closedir(dir);
  return found;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ResolveDosName(std::string_view dosName) {
  std::string path;
  std::size_t pos = 0;
  if (!dosName.empty() && (dosName[0] == '\\' || dosName[0] == '/')) {
    path.push_back('/');
    pos = 1;
  }
  while (pos <= dosName.size()) {
    std::size_t end = dosName.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = dosName.size();
    const std::string_view component = dosName.substr(pos, end - pos);
    pos = end + 1;
    if (component.empty()) continue;

    std::string part = ToFileSystem(component);
    if (component != "." && component != "..") {
      const std::string exact = path + part;
      if (!Exists(exact)) {
        if (std::optional<std::string> entry = FindEntry(path, component)) part = *entry;
      }
    }
    path += part;
    if (pos <= dosName.size()) path += '/';
  }
  return path;
}

}  // namespace type7402
