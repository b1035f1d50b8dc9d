#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/input/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/wait_source.h"

namespace type7402 {

// The keyboard and the mouse driver on a terminal: the raw bytes of the
// terminal's input descriptor, decoded by KeyDecoder. It never blocks: a
// ReadKey or mouse Read first takes what the descriptor holds unless it was
// found empty since the last idle wait that reported it, and the idle wait
// wakes it when more arrives (it is a WaitSource; register it with
// WaitRegistration while it is in use).
//
// Keys wait in a buffer of kKeyBufferSize; while it is full no more is read,
// so typed-ahead bytes stay in the terminal's own queue instead of being
// lost. The Insert key toggles the insert flag as the program takes it.
//
// The mouse: a button is down from its press report to its release report,
// and a click whose press and release both came before the program looked
// still shows the button down to the next Read (within kClickHoldMs, so a
// click the program did not look for does not turn up much later). While a
// button is held the idle wait wakes every kHeldButtonWakeMs, which paces
// the zone key the held button repeats.
class TerminalInput final : public Keyboard, public MouseDriver, public WaitSource {
 public:
  static constexpr std::size_t kKeyBufferSize = 256;
  static constexpr std::uint32_t kHeldButtonWakeMs = 20;
  static constexpr std::uint32_t kClickHoldMs = 250;

  // `fd` is read without being changed (poll before each read), so the
  // descriptor's flags stay as the shell had them. `nowMs` reads a steady
  // clock in milliseconds.
  TerminalInput(int fd, bool mousePresent, bool utf8Input, std::function<std::uint64_t()> nowMs);

  bool ReadKey(KeyCode& key) override;
  bool InsertActive() const override { return insertActive; }

  bool Reset() override { return mousePresent; }
  // The terminal draws its own pointer: only the flag is kept.
  void ShowPointer() override { pointerVisible = true; }
  void HidePointer() override { pointerVisible = false; }
  void Read(std::uint16_t& x, std::uint16_t& y, std::uint16_t& buttons) override;
  bool PointerVisible() const { return pointerVisible; }
  // Both move with everything that reaches the keys or the mouse.
  const std::uint64_t* KeyMoves() const override { return &inputMoves; }
  const std::uint64_t* ReportMoves() const override { return &inputMoves; }

  // The descriptor until it has ended, read while the key buffer has room;
  // a deadline while an escape sequence waits for its end or a button is
  // held.
  WaitInterest Interest() const override;
  void OnReady(bool readable, bool writable) override;

  // What the terminal itself answers, whatever the program is doing: Ctrl-L
  // (byte 12) redraws it, Ctrl-Z (byte 26) suspends the program; neither
  // reaches the program as a key. Unset, they are ordinary keys.
  void SetTerminalKeys(std::function<void()> redraw, std::function<void()> suspend) {
    redrawKey = std::move(redraw);
    suspendKey = std::move(suspend);
  }
  // While this says the terminal is smaller than 80 x 25 (the program shows
  // a notice instead of its screen), keys and clicks are dropped, never
  // acted on unseen, but for the keys `takenHidden` accepts (the notice
  // names them). Unset: the screen always fits.
  void SetScreenFits(std::function<bool()> fits,
                     std::function<bool(KeyCode)> takenHidden = nullptr) {
    screenFits = std::move(fits);
    keyTakenHidden = std::move(takenHidden);
  }

  // True once the descriptor has ended (the terminal went away).
  bool Closed() const { return closed; }

 private:
  static constexpr std::uint16_t kLeftBit = 1;
  static constexpr std::uint16_t kRightBit = 2;
  static constexpr std::size_t kReadChunk = 128;

  bool HasRoom() const { return keys.size() + kReadChunk + 2 <= kKeyBufferSize; }
  // Reads what the descriptor holds into the decoder.
  void Pump();
  // Takes the decoded keys and mouse reports, and an Esc whose time is up.
  // Every look for a key or the mouse comes here, most often with nothing
  // decoded: that look stays inline and reads no clock.
  void TakeEvents() {
    if (decoder.HasEvents() || decoder.SequencePending()) TakeDecoded();
  }
  void TakeDecoded();
  void Take(const MouseReport& report);
  bool Fits() const { return !screenFits || screenFits(); }

  int fd = -1;
  bool mousePresent = false;
  std::function<std::uint64_t()> nowMs;
  KeyDecoder decoder;
  std::function<void()> redrawKey;
  std::function<void()> suspendKey;
  std::function<bool()> screenFits;
  std::function<bool(KeyCode)> keyTakenHidden;
  std::deque<KeyCode> keys;
  bool closed = false;
  // The descriptor was found empty and no wait has reported it readable
  // since: a key check then costs no system call.
  bool drained = false;
  bool insertActive = false;
  bool pointerVisible = false;
  std::uint16_t pointerX = 0;
  std::uint16_t pointerY = 0;
  std::uint16_t heldButtons = 0;
  std::uint16_t clickedButtons = 0;  // pressed since the last Read
  std::uint64_t clickAtMs = 0;
  // Moves with every wake on the descriptor, every decoded event, every key
  // taken, a click reported, and every look while an escape sequence waits
  // for its time to run out.
  std::uint64_t inputMoves = 0;
};

}  // namespace type7402
