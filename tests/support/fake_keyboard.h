#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <string_view>

#include "platform/keyboard.h"

namespace type7402 {

// A keyboard buffer that tests fill. Keys are taken in the order pushed; the
// Insert key (0, 52h) toggles the insert flag when the program reads it, so a
// whole typed-ahead script sees the flag change at the point the program
// reaches that key.
class FakeKeyboard : public Keyboard {
 public:
  bool ReadKey(KeyCode& key) override;
  bool InsertActive() const override { return insertActive; }

  void Push(KeyCode key) { keys.push_back(key); }
  void Push(std::initializer_list<KeyCode> list) { keys.insert(keys.end(), list); }
  // Each byte as an ordinary key (byte, 0); the bytes are code page 437.
  void Type(std::string_view text);
  std::size_t Pending() const { return keys.size(); }
  std::size_t ReadCount() const { return readCount; }

  bool insertActive = false;

 private:
  std::deque<KeyCode> keys;
  std::size_t readCount = 0;
};

}  // namespace type7402
