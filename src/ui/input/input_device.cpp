#include "ui/input/input_device.h"

namespace type7402 {

namespace {

constexpr std::uint16_t kLeftButton = 0x01;
constexpr std::uint16_t kRightButton = 0x02;
constexpr std::uint16_t kPixelsPerCell = 8;

}  // namespace

void Mouse::DetectMouse() {
  x = 0;
  y = 0;
  leftDown = false;
  rightDown = false;
  present = false;
  visible = false;
  reportedBy = nullptr;
  // A null driver stands for a null interrupt vector: it is never called.
  MouseDriver* driver = services.mouse;
  if (driver == nullptr) return;
  present = driver->Reset();
  if (present) RefreshMouse();
}

void Mouse::RefreshMouse() {
  if (!present) return;
  MouseDriver* driver = services.mouse;
  // Every pass of a waiting loop looks at the mouse; most find it as it was.
  if (ReportStands()) return;
  std::uint16_t buttons = 0;
  driver->Read(x, y, buttons);
  leftDown = (buttons & kLeftButton) != 0;
  rightDown = (buttons & kRightButton) != 0;
  if (driver != reportedBy) {
    reportedBy = driver;
    reportMoves = driver->ReportMoves();
  }
  if (reportMoves != nullptr) reportedAt = *reportMoves;
}

std::uint16_t Mouse::MouseX() {
  RefreshMouse();
  return x;
}

std::uint16_t Mouse::MouseY() {
  RefreshMouse();
  return y;
}

bool Mouse::ButtonDown() {
  // The menu loop relies on seeing no button when no mouse is in use, so the
  // flags of a mouse disabled while a button was held do not count.
  if (!present) return false;
  RefreshMouse();
  return leftDown || rightDown;
}

void Mouse::ShowPointer() {
  if (!present || visible) return;
  services.mouse->ShowPointer();
  visible = true;
}

void Mouse::HidePointer() {
  if (!present || !visible) return;
  services.mouse->HidePointer();
  visible = false;
}

void Mouse::DisableMouse() {
  HidePointer();
  present = false;
}

InputDevice::InputDevice(const Services& givenServices) : Mouse(givenServices) {
  DetectMouse();
  CursorOn();
}

InputDevice::~InputDevice() { DisableMouse(); }

bool InputDevice::ReadInput(const ZoneList& zones, std::uint8_t& character, std::uint8_t& scan) {
  character = kNoKey.character;
  scan = kNoKey.scan;
  if (NothingNew(zones)) return false;
  KeyCode key;
  if (Keyboard* keyboard = services.keyboard; keyboard != nullptr && ReadKey(*keyboard, key)) {
    if (key.character != 0) {
      character = key.character;
      scan = 0;
    } else {
      character = 0;
      scan = key.scan;
    }
    return true;
  }
  if (zones.Empty() || !ButtonDown()) return false;
  const auto column = static_cast<std::uint16_t>(x / kPixelsPerCell + 1);
  const auto row = static_cast<std::uint16_t>(y / kPixelsPerCell + 1);
  const HotZone* zone = zones.FindZone(column, row);
  if (zone == nullptr) return false;
  character = zone->key.character;
  scan = zone->key.scan;
  return true;
}

bool InputDevice::ReadKey(Keyboard& keyboard, KeyCode& key) {
  if (KeysStand()) return false;
  if (keyboard.ReadKey(key)) return true;
  if (&keyboard != emptyKeyboard) {
    emptyKeyboard = &keyboard;
    keyMoves = keyboard.KeyMoves();
  }
  if (keyMoves != nullptr) emptyAt = *keyMoves;
  return false;
}

void InputDevice::CursorOn() {
  if (VideoMemory* video = services.video) video->SetCursorVisible(true);
}

void InputDevice::CursorOff() {
  if (VideoMemory* video = services.video) video->SetCursorVisible(false);
}

void InputDevice::Idle() {
  if (idleHook) {
    idleHook();
  } else {
    IdleWait();
  }
}

void InputDevice::IdleWait() {
  if (Clock* clock = services.clock) clock->IdleWait();
}

void InputDevice::DiscardKeys() {
  Keyboard* keyboard = services.keyboard;
  if (keyboard == nullptr) return;
  KeyCode key;
  while (keyboard->ReadKey(key)) {
  }
}

bool InputDevice::KeyWaiting() {
  Keyboard* keyboard = services.keyboard;
  KeyCode key;
  return keyboard != nullptr && keyboard->ReadKey(key);
}

bool InputDevice::InsertActive() {
  Keyboard* keyboard = services.keyboard;
  return keyboard != nullptr && keyboard->InsertActive();
}

KeyCode InputDevice::WaitInput(const ZoneList& zones) {
  KeyCode key{0, 0};
  // Most passes follow a wake that brought the keyboard and the mouse
  // nothing: those go back to idling at once.
  while (NothingNew(zones) || !ReadInput(zones, key.character, key.scan)) Idle();
  return key;
}

InputModule::InputModule(const Services& services, bool noMouse) : device(services) {
  // The program then works from the keyboard alone even over a mouse.
  if (noMouse) device.DisableMouse();
}

}  // namespace type7402
