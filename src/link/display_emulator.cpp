#include "link/display_emulator.h"

#include <algorithm>

#include "link/phone_char_table.h"

namespace type7402 {

namespace {

constexpr std::uint16_t kBlinking = 128;
constexpr std::uint32_t kShortPauseMs = 1000;
constexpr std::uint32_t kLongPauseMs = 2500;
constexpr std::uint64_t kUsPerMs = 1000;

// Indicator attributes by state 0, 1, 2: off, lit, blinking.
constexpr std::array<std::uint16_t, 3> kIndicatorStates = {0, 7, 135};
// The four extra lamps: red, yellow, green, yellow.
constexpr std::array<std::array<std::uint16_t, 3>, 4> kExtraStates = {{
    {0, 4, 132},
    {0, 14, 142},
    {0, 2, 130},
    {0, 14, 142},
}};

// `code` indexes the 96-entry table unchecked, so callers must pass 0..95.
template <std::size_t N>
void ScrollIn(std::array<std::uint8_t, N>& line, std::uint8_t code) {
  std::shift_left(line.begin(), line.end(), 1);
  line.back() = kPhoneCharTable[code];
}

}  // namespace

DisplayEmulator::DisplayEmulator(SerialPortService& givenPort, const Services& givenServices)
    : port(givenPort), services(givenServices) {}

DisplayState DisplayEmulator::State() const {
  return DisplayState{line1,         line2,         line1Attr, line2Attr,
                      pendingEscape, indicatorAttr, extraAttr, indicatorJustSet};
}

bool DisplayEmulator::PollDisplay() {
  if (heldUntilUs) {
    Clock& clock = *services.clock;
    const std::uint64_t now = clock.NowUs();
    if (now < *heldUntilUs) {
      if (atRest) return false;
      clock.DelayMs(static_cast<std::uint32_t>((*heldUntilUs - now + kUsPerMs - 1) / kUsPerMs));
    }
    heldUntilUs.reset();
  }
  std::uint8_t byte = 0;
  if (!port.ReceiveByte(byte)) return false;
  port.Report(LinkEvent{
      .kind = LinkEventKind::kDisplayByte, .direction = LinkDirection::kFromPhone, .value = byte});
  InterpretByte(byte);
  ++displayGeneration;
  return true;
}

void DisplayEmulator::ServiceDisplay() {
  atRest = true;
  bool any = false;
  while (PollDisplay()) any = true;
  atRest = false;
  Clock* clock = services.clock;
  if (any || clock == nullptr) return;
  if (heldUntilUs) {
    clock->IdleWaitUntilUs(*heldUntilUs);
  } else {
    clock->IdleWait();
  }
}

void DisplayEmulator::Pause(std::uint32_t pauseMs) {
  Clock& clock = *services.clock;
  if (atRest) {
    heldUntilUs = clock.NowUs() + std::uint64_t{pauseMs} * kUsPerMs;
  } else {
    clock.DelayMs(pauseMs);
  }
}

void DisplayEmulator::ResetDisplay() {
  indicatorJustSet = 0;
  pendingEscape = 0;
  ApplyControl('0');
  ApplyControl('1');
  ApplyControl('2');
  // Control "2" clears only the twelve indicators, so the extra lamps are set here; 14 leaves the
  // fourth one lit.
  extraAttr = {0, 0, 0, 14};
}

void DisplayEmulator::InterpretByte(std::uint8_t byte) {
  if (pendingEscape != 0) {
    const std::uint8_t escape = pendingEscape;
    pendingEscape = 0;
    ApplyEscape(escape, byte);
  } else if (byte <= 15) {
    ScrollIn(line1, byte);
  } else if ((byte >= 16 && byte <= 47) || (byte >= 80 && byte <= 95)) {
    ScrollIn(line2, byte);
  } else if (byte <= 63) {
    ApplyControl(byte);
  } else if (byte >= 96 && byte <= 159) {
    pendingEscape = byte;
  }
  // 64..79 and the codes above 159 have no meaning.
}

// Escapes 106..111 and 128..159 match no branch and merely use up their operand. Escape 100 writes
// index 31 - 4 = 27.
void DisplayEmulator::ApplyEscape(std::uint8_t escape, std::uint8_t operand) {
  if (escape <= 105) {
    // 96 writes position 32 (the last), 105 position 23.
    if (operand <= 47) line2[kLine2Length - 1 - (escape - 96)] = kPhoneCharTable[operand];
  } else if (escape >= 112 && escape <= 123) {
    if (operand <= 2) {
      indicatorJustSet = 1;
      indicatorAttr[escape - 112] = kIndicatorStates[operand];
    }
  } else if (escape >= 124 && escape <= 127) {
    if (operand <= 2) extraAttr[escape - 124] = kExtraStates[escape - 124][operand];
  }
}

void DisplayEmulator::ApplyControl(std::uint8_t control) {
  switch (control) {
    case '0':
      line1.fill(' ');
      line1Attr = 0;
      break;
    case '1':
      line2.fill(' ');
      line2Attr = 0;
      break;
    case '2':
      indicatorAttr.fill(0);
      break;
    case '3':
      line1Attr = kBlinking;
      break;
    case '4':
      line2Attr = kBlinking;
      break;
    case '9':
      // The telephone follows an indicator with a "9" that must not move the line.
      if (indicatorJustSet != 0) {
        indicatorJustSet = 0;
      } else {
        std::shift_right(line1.begin(), line1.end(), 1);
        line1.front() = ' ';
      }
      break;
    case ':':
      Pause(kShortPauseMs);
      break;
    case ';':
      Pause(kLongPauseMs);
      break;
    default:
      break;
  }
}

}  // namespace type7402
