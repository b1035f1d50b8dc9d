#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/services.h"
#include "ui/input/hot_zone.h"

namespace type7402 {

// The mouse as the driver last reported it. While `present` is false no
// operation calls the driver (DetectMouse excepted). The driver is the one
// given in `services`; none stands for no mouse.
class Mouse {
 public:
  explicit Mouse(const Services& givenServices) : services(givenServices) {}

  // Finds and resets the driver: sets present, the position and the buttons.
  void DetectMouse();
  // Reads position and buttons from the driver.
  void RefreshMouse();
  std::uint16_t MouseX();
  std::uint16_t MouseY();
  // Left or right button held. An absent mouse reports no button, whatever
  // was held when it was last read.
  bool ButtonDown();
  // Repeated calls reach the driver once, so its show/hide count never drifts.
  void ShowPointer();
  void HidePointer();
  // Hides the pointer and treats the mouse as absent for good.
  void DisableMouse();

  std::uint16_t x = 0;  // driver pixels: a text cell is 8 x 8
  std::uint16_t y = 0;
  bool leftDown = false;
  bool rightDown = false;
  bool present = false;
  bool visible = false;

 protected:
  // Whether a refresh would read what x, y and the buttons hold already.
  bool ReportStands() const {
    return reportMoves != nullptr && services.mouse == reportedBy && *reportMoves == reportedAt;
  }

  // The services the object was made over, kept as they were given.
  const Services services;

 private:
  // The driver whose report x, y and the buttons hold, and its ReportMoves
  // when it gave it: while that stands, a refresh would read the same.
  const MouseDriver* reportedBy = nullptr;
  const std::uint64_t* reportMoves = nullptr;
  std::uint64_t reportedAt = 0;
};

// The one input object of the program: keys from the keyboard or, while a
// mouse button is held, the key of the hot zone under the pointer, over the
// keyboard, mouse driver, cursor and clock given in `services`.
class InputDevice : public Mouse {
 public:
  // Detects the mouse and sets the normal cursor.
  explicit InputDevice(const Services& givenServices);
  // Disables the mouse, so the pointer is hidden at the end.
  ~InputDevice();
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  // Never waits. A waiting key wins over the mouse: (character, 0) or, for an
  // extended key, (0, scan). Otherwise, while a button is held, the key of the
  // newest zone under the pointer. Returns false with (254, 254) when there is
  // nothing; a held button delivers its zone's key again at every call.
  bool ReadInput(const ZoneList& zones, std::uint8_t& character, std::uint8_t& scan);

  void CursorOn();
  void CursorOff();

  // Every loop that waits for a key or a click waits here: ReadInput until
  // something arrives, idling in between.
  KeyCode WaitInput(const ZoneList& zones);

  // Every loop that waits for a key or a click calls this while nothing has
  // arrived. The application's hook runs there (it services the telephone's
  // display); without one, the clock's idle wait keeps the loop from
  // spinning.
  void Idle();
  // Null removes the hook.
  void SetIdleHook(std::function<void()> hook) { idleHook = std::move(hook); }
  // The clock's idle wait alone, without the hook: once per pass of a loop
  // that repeats while a button is held, so it does not spin.
  void IdleWait();

  // Keys typed ahead: thrown away, or whether one is waiting (it is taken).
  void DiscardKeys();
  bool KeyWaiting();
  // The keyboard's insert state: typed characters insert rather than overwrite.
  bool InsertActive();

 private:
  // The keyboard's ReadKey, spared while it would surely find nothing.
  bool ReadKey(Keyboard& keyboard, KeyCode& key);
  // Whether the keyboard's last look found no key and nothing has reached it since.
  bool KeysStand() const {
    const Keyboard* keyboard = services.keyboard;
    return keyboard == nullptr ||
           (keyboard == emptyKeyboard && keyMoves != nullptr && *keyMoves == emptyAt);
  }
  // Whether ReadInput would surely find nothing: no key, and no button
  // held (or no zones to give one a key) with the mouse as last read.
  bool NothingNew(const ZoneList& zones) const {
    return KeysStand() &&
           (zones.Empty() || !present || (ReportStands() && !leftDown && !rightDown));
  }

  std::function<void()> idleHook;
  // The keyboard that last found no key, and its KeyMoves then: while that
  // stands, the next look finds none either.
  const Keyboard* emptyKeyboard = nullptr;
  const std::uint64_t* keyMoves = nullptr;
  std::uint64_t emptyAt = 0;
};

// The start-up and exit steps of the input module over the input object it
// holds: construction makes it over the platform services (mouse detected,
// cursor normal, the mouse disabled when `noMouse`); destruction ends it
// (pointer hidden, mouse disabled).
class InputModule {
 public:
  explicit InputModule(const Services& services, bool noMouse = false);
  InputModule(const InputModule&) = delete;
  InputModule& operator=(const InputModule&) = delete;

  InputDevice device;
};

}  // namespace type7402
