#pragma once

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
};

}  // namespace type7402
