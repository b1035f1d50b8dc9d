/*
 * Plays back a queue of mouse states, one per read.
 */
#include "support/fake_mouse.h"

namespace type7402 {

bool FakeMouse::Reset() {
  ++resetCount;
  return present;
}

void FakeMouse::Read(std::uint16_t& x, std::uint16_t& y, std::uint16_t& buttons) {
  ++readCount;
  if (!script.empty()) {
    current = script.front();
    script.pop_front();
  }
  x = current.x;
  y = current.y;
  buttons = current.buttons;
}

void FakeMouse::Click(int column, int row, int reads) {
  for (int i = 0; i < reads; ++i) Script(AtCell(column, row, kLeftButton));
  // The release is a state of its own: a click with two reads queues three, pressed, pressed,
  // released.
  Script(AtCell(column, row));
}

}  // namespace type7402
