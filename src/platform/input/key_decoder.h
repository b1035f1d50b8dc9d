#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"
#include "platform/key_code.h"

namespace type7402 {

// One mouse report of the terminal, in 1-based text cells.
struct MouseReport {
  static constexpr std::uint8_t kLeft = 0;
  static constexpr std::uint8_t kMiddle = 1;
  static constexpr std::uint8_t kRight = 2;
  // A release that does not say which button (the old report form).
  static constexpr std::uint8_t kAnyButton = 3;

  std::uint8_t button = kLeft;
  bool release = false;
  bool motion = false;  // the pointer moved with the button held
  bool wheel = false;
  std::uint16_t column = 1;
  std::uint16_t row = 1;

  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

struct InputEvent {
  bool isMouse = false;
  KeyCode key{};
  MouseReport mouse{};

  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// Turns the raw bytes a terminal sends into BIOS key pairs and mouse
// reports. It accepts every common form of the keys whatever the terminal
// description claims (CSI and SS3 cursor keys, the several Home/End and
// function key forms, the Linux console's ESC [ [ A..E), SGR mouse reports
// and the older three-byte ones. A sequence may arrive split over any number
// of reads. An ESC with nothing after it for 100 ms is the Esc key; a
// sequence that never completes is dropped after a longer pause, so a lost
// byte cannot swallow the next keys. Sequences it does not know are dropped
// whole.
//
// Time is passed in by the caller (milliseconds on any steady clock), so the
// decoder can be driven by tests without waiting.
class KeyDecoder {
 public:
  static constexpr std::uint32_t kLoneEscapeMs = 100;
  static constexpr std::uint32_t kBrokenSequenceMs = 400;

  // `utf8Input`: bytes above 127 are UTF-8 text (printable characters become
  // their code page 437 byte); otherwise they are Latin-1 or a meta key.
  explicit KeyDecoder(bool givenUtf8Input = true) : utf8Input(givenUtf8Input) {}

  // Decodes the bytes of one read. A pending sequence that has timed out by
  // `nowMs` is finished first, so the result does not depend on whether
  // Expire was called in between.
  void Feed(std::span<const std::uint8_t> bytes, std::uint64_t nowMs);
  // Finishes a pending ESC or incomplete sequence whose time is up.
  void Expire(std::uint64_t nowMs);
  // Milliseconds until Expire has work to do; nothing while nothing is pending.
  std::optional<std::uint32_t> MsUntilExpiry(std::uint64_t nowMs) const;

  // The oldest decoded event. Each fed byte gives at most one event, so the
  // queue never holds more than the bytes of the reads not yet taken.
  bool Next(InputEvent& event);
  bool HasEvents() const { return !events.empty(); }
  // A sequence (or a lone ESC) waits for more bytes or for its time.
  bool SequencePending() const { return state != State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kOldMouse, kUtf8 };
  static constexpr std::size_t kMaxParameterBytes = 32;

  void Ground(std::uint8_t byte, std::uint64_t nowMs);
  void Escape(std::uint8_t byte, std::uint64_t nowMs);
  void Sequence(std::uint8_t byte, std::uint64_t nowMs);
  void Utf8(std::uint8_t byte, std::uint64_t nowMs);
  void FinishCsi(std::uint8_t final);
  void FinishSs3(std::uint8_t final);
  void FinishOldMouse();
  void Enter(State next, std::uint64_t nowMs, std::uint32_t timeoutMs);
  void EmitKey(KeyCode key) { events.push_back(InputEvent{false, key, {}}); }
  void EmitMouse(const MouseReport& report) { events.push_back(InputEvent{true, {}, report}); }
  void EmitMeta(std::uint8_t byte);
  void EmitHighByte(std::uint8_t byte);

  bool utf8Input = true;
  State state = State::kGround;
  std::uint64_t deadlineMs = 0;
  bool lastWasCarriageReturn = false;
  std::array<std::uint8_t, kMaxParameterBytes> parameters{};
  std::size_t parameterCount = 0;
  bool sequenceOverflow = false;
  Utf8Decoder utf8;
  std::uint8_t utf8Lead = 0;
  std::deque<InputEvent> events;
};

}  // namespace type7402
