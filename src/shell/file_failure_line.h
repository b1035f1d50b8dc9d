#pragma once

#include <string>
#include <string_view>

#include "messages/message_code.h"
#include "platform/call_result.h"

namespace type7402 {

// "type7402: FILE: MESSAGE (REASON)": the line a command gives for a file
// that failed, the error box's lines joined by one space and the reason of
// the failed call in brackets when there is one (none when the content was
// at fault).
std::string FileFailureLine(std::string_view file, MessageCode code, const CallResult& failure);

}  // namespace type7402
