#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/mouse_driver.h"

namespace type7402 {

// A mouse driver that tests script. Each Read takes the next scripted state;
// once the script runs out the last state stays (the pointer rests where it
// was, buttons as they were). Every driver call is counted, so a test can
// show that an absent mouse is never called and that show/hide reach the
// driver once each.
class FakeMouse : public MouseDriver {
 public:
  struct State {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t buttons = 0;
  };
  static constexpr std::uint16_t kLeftButton = 1;
  static constexpr std::uint16_t kRightButton = 2;

  bool Reset() override;
  void ShowPointer() override { ++showCount; }
  void HidePointer() override { ++hideCount; }
  void Read(std::uint16_t& x, std::uint16_t& y, std::uint16_t& buttons) override;

  // Pixel position of the top left of a 1-based text cell.
  static State AtCell(int column, int row, std::uint16_t buttons = 0) {
    return State{static_cast<std::uint16_t>((column - 1) * 8),
                 static_cast<std::uint16_t>((row - 1) * 8), buttons};
  }
  void Script(State state) { script.push_back(state); }
  // The left button held on a cell for `reads` reads, then released there.
  void Click(int column, int row, int reads = 1);
  std::size_t Pending() const { return script.size(); }

  bool present = true;
  State current{};
  std::size_t resetCount = 0;
  std::size_t showCount = 0;
  std::size_t hideCount = 0;
  std::size_t readCount = 0;

 private:
  std::deque<State> script;
};

}  // namespace type7402
