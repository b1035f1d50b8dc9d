#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace type7402 {

// Counts UTF-8 characters; cuts to `width` characters, marking the cut with "…".
std::size_t Utf8Length(std::string_view text);
std::string CutRight(std::string_view text, std::size_t width);
std::string CutLeft(std::string_view text, std::size_t width);

}  // namespace type7402
