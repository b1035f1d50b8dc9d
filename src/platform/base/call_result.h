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
  // The program refused on its own: `what` says why, and `error`, when set,
  // is only the errno the refusal counts as (a device refused as a file
  // counts as EACCES) for a caller that needs a number; its text is not
  // part of the reason.
  bool refused = false;

  bool Ok() const { return what.empty() && error == 0; }
  // "PATH: WHAT: REASON" with the parts there are; the reason is the
  // errno's text in the C locale, which a refusal leaves out. Empty when
  // the call worked.
  std::string Text() const;
  // The same without the path, for a line that names the path itself.
  std::string Reason() const;

  // A failure of the system call that set `error`, concerning `path`.
  static CallResult Failed(int error, std::string path = {}, std::string what = {}) {
    return CallResult{std::move(what), error, std::move(path), false};
  }
  // A refusal of the program's own, counted as `countsAs` where an errno
  // is wanted.
  static CallResult Refused(std::string what, std::string path = {}, int countsAs = 0) {
    return CallResult{std::move(what), countsAs, std::move(path), true};
  }
  // No failed call to tell, only the path or device the failure concerns:
  // the call worked but what it read was at fault, or the failure is all in
  // a message code the caller holds.
  static CallResult PathOnly(std::string path) { return CallResult{{}, 0, std::move(path), false}; }
};

}  // namespace type7402
