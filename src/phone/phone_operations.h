#pragma once

#include <string_view>

#include "ui/message_table.h"

namespace type7402 {

class PhoneLink;

// The start of every exchange: test mode, then the telephone's type, which
// must be 6 (or 5 as well, for the short numbers). Returns 0, 1 (no test
// mode: nothing more was sent) or 2 (wrong type: the exchange is ended).
MessageCode StartExchange(PhoneLink& link, bool acceptTypeFive);

// Writes an area's name after "Reading " or "Writing " in the open progress
// box and puts the cursor back after "Please wait... ".
void WriteCaption(std::string_view caption);

}  // namespace type7402
