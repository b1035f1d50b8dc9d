#include "platform/files/executable_path.h"

#include "platform/files/path_names.h"

namespace type7402 {

std::string ExecutablePath() { return LinkTarget("/proc/self/exe").value_or(std::string()); }

}  // namespace type7402
