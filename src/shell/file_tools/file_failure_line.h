#pragma once

#include <string>
#include <string_view>

#include "messages/message_code.h"
#include "platform/base/call_result.h"

namespace type7402 {

// "type7402: FILE: MESSAGE (REASON)": the line a command gives for a file
// that failed, the error box's lines joined by one space and the reason of
// the failed call in brackets when there is one (none when the content was
// at fault).
std::string FileFailureLine(std::string_view file, MessageCode code, const CallResult& failure);

// The same for a data file that would not load, and when the file is not a
// data file at all but one the short-number import takes, a hint to give
// it to import instead.
std::string DataFileFailureLine(std::string_view file, MessageCode code, const CallResult& failure);

}  // namespace type7402
