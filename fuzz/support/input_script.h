#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "platform/key_code.h"
#include "support/fake_keyboard.h"
#include "support/fake_mouse.h"
#include "support/virtual_clock.h"

namespace type7402 {

// Keys and clicks from the fuzzer's bytes, played on the virtual clock a
// little more than a tick apart, so that an input loop sees each one before
// the next arrives. Every event is three bytes, a tag and two operands:
//   tag % 4 == 0 or 1: a key, operand 1 its character, operand 2 its scan code
//   tag % 4 == 2: the pointer to cell (operand 1 % 80 + 1, operand 2 % 25 + 1)
//                 with the buttons of tag bits 2 and 3 held
//   tag % 4 == 3: nothing happens for operand 1 % 16 + 1 event gaps
// A loop under test must end once the script has run out and the closing
// keys follow; if it does not, virtual time passes the clock's limit and
// the run aborts, which libFuzzer reports as a finding.
class InputScript {
 public:
  static constexpr std::uint64_t kEventGapUs = 60000;
  static constexpr std::size_t kMaxEvents = 400;

  InputScript(VirtualClock& givenClock, FakeKeyboard& givenKeyboard, FakeMouse& givenMouse)
      : clock(givenClock), keyboard(givenKeyboard), mouse(givenMouse) {}

  // Schedules the events of `bytes` (at most kMaxEvents) from now on.
  void Play(std::span<const std::uint8_t> bytes);
  // After the script: the buttons released, then each key of `keys` in
  // turn, `rounds` times over. The clock's limit is set just past the last.
  void Close(std::initializer_list<KeyCode> keys, std::size_t rounds);

  std::size_t EventCount() const { return events; }

 private:
  void At(std::uint64_t atUs, std::function<void()> event);

  VirtualClock& clock;
  FakeKeyboard& keyboard;
  FakeMouse& mouse;
  std::uint64_t nextUs = 0;
  std::size_t events = 0;
};

}  // namespace type7402
