#pragma once

#include <string>

namespace type7402 {

// strerror in the C locale, whatever locale the program runs in, so that
// messages read the same on every machine ("Permission denied").
std::string ErrorText(int error);

}  // namespace type7402
