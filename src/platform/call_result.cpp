/*
 * Joins whichever parts of a call's outcome are set into one message.
 */
#include "platform/call_result.h"

#include "platform/error_text.h"

namespace type7402 {

std::string CallResult::Text() const {
  std::string text;
  const auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += ": ";
    text += part;
  };
  add(path);
  add(what);
  // With error 0, Refused("too long", "a.txt") stops at "a.txt: too long".
  if (error != 0) add(ErrorText(error));
  return text;
}

}  // namespace type7402
