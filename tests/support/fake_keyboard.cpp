/*
 * Serves keys from the front of a queue that tests fill at the back.
 */
#include "support/fake_keyboard.h"

#include "platform/key_code.h"

namespace type7402 {

bool FakeKeyboard::ReadKey(KeyCode& key) {
  // With nothing queued, key keeps its old value and the read is not counted.
  if (keys.empty()) return false;
  key = keys.front();
  keys.pop_front();
  ++readCount;
  if (key == kKeyInsert) insertActive = !insertActive;
  return true;
}

void FakeKeyboard::Type(std::string_view text) {
  for (const char c : text) keys.push_back(KeyCode{static_cast<std::uint8_t>(c), 0});
}

}  // namespace type7402
