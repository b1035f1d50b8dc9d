/*
 * Turns the fuzzer's bytes into callbacks on the virtual clock that push keys and move the fake
 * mouse. Play schedules them at rising times and leaves nextUs one gap past the last, where Close
 * carries on, so Play has to run first.
 */
#include "support/input_script.h"

#include <utility>

namespace type7402 {

void InputScript::At(std::uint64_t atUs, std::function<void()> event) {
  clock.ScheduleAt(atUs, std::move(event));
}

void InputScript::Play(std::span<const std::uint8_t> bytes) {
  nextUs = clock.NowUs() + kEventGapUs;
  // One or two bytes left over at the end make no event.
  for (std::size_t at = 0; at + 3 <= bytes.size() && events < kMaxEvents; at += 3, ++events) {
    const std::uint8_t tag = bytes[at];
    const std::uint8_t first = bytes[at + 1];
    const std::uint8_t second = bytes[at + 2];
    switch (tag % 4) {
      case 0:
      case 1:
        At(nextUs, [this, first, second] { keyboard.Push(KeyCode{first, second}); });
        break;
      case 2: {
        // Tag 6, for example, is a pointer event (6 % 4 = 2) with button bits 6 >> 2 & 3 = 1.
        const auto buttons = static_cast<std::uint16_t>(tag >> 2 & 3);
        At(nextUs, [this, first, second, buttons] {
          mouse.current = FakeMouse::AtCell(first % 80 + 1, second % 25 + 1, buttons);
        });
        break;
      }
      default:
        nextUs += (first % 16) * kEventGapUs;
        break;
    }
    nextUs += kEventGapUs;
  }
}

void InputScript::Close(std::initializer_list<KeyCode> keys, std::size_t rounds) {
  At(nextUs, [this] { mouse.current.buttons = 0; });
  for (std::size_t round = 0; round < rounds; ++round) {
    for (const KeyCode key : keys) {
      nextUs += kEventGapUs;
      At(nextUs, [this, key] { keyboard.Push(key); });
    }
  }
  // Ten gaps are 600 ms of virtual time for the loop to act on the last key.
  clock.limitUs = nextUs + 10 * kEventGapUs;
}

}  // namespace type7402
