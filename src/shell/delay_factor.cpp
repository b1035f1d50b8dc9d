/*
 * Sets the shared delayFactor from the command line, falling back to the default when none of /D00
 * to /D99 is present.
 */
#include "shell/delay_factor.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "link/block_protocol.h"
#include "platform/command_line.h"

namespace type7402 {

void SearchDelayFactor() {
  constexpr std::uint8_t kHighestFactor = 99;
  delayFactor = kDefaultDelayFactor;
  for (std::uint8_t n = 0; n <= kHighestFactor; ++n) {
    // 7 becomes "/D07"; there is no terminating zero, so the view needs the length.
    const std::array<char, 4> text = {'/', 'D', static_cast<char>('0' + n / 10),
                                      static_cast<char>('0' + n % 10)};
    if (HasSwitch(std::string_view(text.data(), text.size()))) {
      delayFactor = n;
      return;
    }
  }
}

}  // namespace type7402
