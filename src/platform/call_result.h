#pragma once

#include <string>
#include <utility>

namespace type7402 {

// How a fallible platform or file call ended: it worked, or what failed in
// a few words, the errno of the system call that failed (0 when the program
// refused on its own) and the path or device it concerned (empty when none).
struct CallResult {
  std::string what;
  int error = 0;
  std::string path;

  bool Ok() const { return what.empty() && error == 0; }
  // "PATH: WHAT: REASON" with the parts there are; the reason is the
  // errno's text in the C locale. Empty when the call worked.
  std::string Text() const;

  // A failure of the system call that set `error`, concerning `path`.
  static CallResult Failed(int error, std::string path = {}, std::string what = {}) {
    return CallResult{std::move(what), error, std::move(path)};
  }
  // A refusal of the program's own, without a system error.
  static CallResult Refused(std::string what, std::string path = {}) {
    return CallResult{std::move(what), 0, std::move(path)};
  }
};

}  // namespace type7402
