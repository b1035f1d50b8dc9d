#pragma once

#include <string>

namespace type7402 {

// The absolute path of the running program's own file, links resolved, so
// that files installed beside it can be found wherever it was installed.
// Empty when the system does not say.
std::string ExecutablePath();

}  // namespace type7402
