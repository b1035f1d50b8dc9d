#pragma once

#include <cstdint>

#include "platform/key_code.h"

namespace type7402 {

// The BIOS keyboard: a buffer read without waiting, and the Insert flag
// (keyboard flag byte bit 7), which the Insert key toggles and which starts off.
class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // True and the key when one is waiting; false at once otherwise.
  virtual bool ReadKey(KeyCode& key) = 0;
  virtual bool InsertActive() const = 0;
  // A count that moves whenever a ReadKey that found no key may find one
  // at the next call: while it stands, that call can be spared. Null: every
  // look calls ReadKey.
  virtual const std::uint64_t* KeyMoves() const { return nullptr; }
};

}  // namespace type7402
