#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace type7402 {

// Files the loaders read are real files: each fuzz process writes them into
// a directory of its own under the system's temporary directory, removed
// when the process ends. Parallel fuzz jobs therefore never share a file.
// Returns the path of `name` there after writing `bytes` into it.
std::string WriteScratchFile(std::string_view name, std::span<const std::uint8_t> bytes);

}  // namespace type7402
