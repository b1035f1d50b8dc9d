#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace type7402::vphone {

// What the telephone shows on its display while nobody talks to it: texts
// scrolling into both lines, words written into the right end of line 2 with
// escapes, indicators switched on and off. The script repeats.
class DisplayScript {
 public:
  DisplayScript();
  // Nothing but the pause control ";" (2.5 s), 50 a second.
  static DisplayScript PauseStream();

  // Milliseconds to wait before the next byte is due.
  int PauseBeforeNextMs() const { return steps[position].second; }
  // The next byte and those due at the same moment with it, so that an
  // escape and its operand always go out together.
  std::vector<std::uint8_t> TakeNext();
  void Restart() { position = 0; }

 private:
  explicit DisplayScript(std::vector<std::pair<std::uint8_t, int>> givenSteps)
      : steps(std::move(givenSteps)) {}

  std::vector<std::pair<std::uint8_t, int>> steps;  // byte, pause before it
  std::size_t position = 0;
};

// Clears line 2 and writes "TEST INPUT" into its positions 23..32 with the
// escapes 105 down to 96.
std::vector<std::uint8_t> TestInputBytes();

}  // namespace type7402::vphone
