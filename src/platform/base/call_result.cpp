#include "platform/base/call_result.h"

#include "platform/base/error_text.h"

namespace type7402 {

namespace {

void Add(std::string& text, const std::string& part) {
  if (part.empty()) return;
  if (!text.empty()) text += ": ";
  text += part;
}

}  // namespace

std::string CallResult::Text() const {
  std::string text = path;
  Add(text, Reason());
  return text;
}

std::string CallResult::Reason() const {
  std::string text = what;
  if (error != 0 && !refused) Add(text, ErrorText(error));
  return text;
}

}  // namespace type7402
