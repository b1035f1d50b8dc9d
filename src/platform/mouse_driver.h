#pragma once

#include <cstdint>

namespace type7402 {

// The DOS mouse driver's functions 0..3. Positions are in its pixel
// coordinates: a text cell is 8 x 8 pixels.
class MouseDriver {
 public:
  virtual ~MouseDriver() = default;

  // Resets the driver: true when a mouse is installed.
  virtual bool Reset() = 0;
  virtual void ShowPointer() = 0;
  virtual void HidePointer() = 0;
  // The pointer's position and buttons: bit 0 of `buttons` is the left
  // button, bit 1 the right.
  virtual void Read(std::uint16_t& x, std::uint16_t& y, std::uint16_t& buttons) = 0;
  // A count that moves whenever Read may report other than it did the last
  // time: while it stands, Read would report the same. Null: every look
  // calls Read.
  virtual const std::uint64_t* ReportMoves() const { return nullptr; }
};

}  // namespace type7402
