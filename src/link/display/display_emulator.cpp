#include "link/display/display_emulator.h"

#include <algorithm>
#include <span>

#include "link/display/phone_char_table.h"

namespace type7402 {

namespace {

constexpr std::uint16_t kBlinking = 128;
constexpr std::uint32_t kShortPauseMs = 1000;
constexpr std::uint32_t kLongPauseMs = 2500;
constexpr std::uint64_t kUsPerMs = 1000;
constexpr std::uint32_t kMsPerSecond = 1000;
// A pause inside an exchange is slept in slices of this, looking for a stop
// between them.
constexpr std::uint32_t kPauseSliceMs = 100;

// Indicator attributes by state 0, 1, 2: off, lit, blinking.
constexpr std::array<std::uint16_t, 3> kIndicatorStates = {0, 7, 135};
// The four extra lamps: red, yellow, green, yellow.
constexpr std::array<std::array<std::uint16_t, 3>, 4> kExtraStates = {{
    {0, 4, 132},
    {0, 14, 142},
    {0, 2, 130},
    {0, 14, 142},
}};

// After a reset only the last yellow lamp is lit.
constexpr std::array<std::uint16_t, 4> kExtrasAtReset = {0, 0, 0, 14};
constexpr std::uint32_t kAllOfLine1 = (1u << kLine1Length) - 1;
constexpr std::uint32_t kAllOfLine2 = ~0u;
static_assert(kLine2Length == 32 && kLampCount <= 16);

// Eight cells as one word, the first in the lowest byte; written out byte
// by byte, which the compiler turns into a single load.
constexpr std::uint64_t CellWord(std::span<const std::uint8_t, 8> cells) {
  return std::uint64_t{cells[0]} | std::uint64_t{cells[1]} << 8 | std::uint64_t{cells[2]} << 16 |
         std::uint64_t{cells[3]} << 24 | std::uint64_t{cells[4]} << 32 |
         std::uint64_t{cells[5]} << 40 | std::uint64_t{cells[6]} << 48 |
         std::uint64_t{cells[7]} << 56;
}

// One bit for each byte of two words, the lowest byte's lowest: set where
// the bytes differ.
constexpr std::uint32_t DifferingBytes(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t x = a ^ b;
  // The top bit of every byte of x that is not 0 (no carry leaves a byte)...
  const std::uint64_t nonzero = (((x & kLowBits) + kLowBits) | x) & ~kLowBits;
  // ...moved to the byte's bit 0; the multiplication gathers the eight into
  // the top byte without carries.
  return static_cast<std::uint32_t>(((nonzero >> 7) * 0x0102040810204080ull) >> 56);
}

// The cells that differ between two states of a line, as bits. Every byte
// the telephone scrolls in asks it, so the cells are compared eight to a
// word; only the few past the last whole word one by one.
template <std::size_t N>
std::uint32_t Differing(const std::array<std::uint8_t, N>& before,
                        const std::array<std::uint8_t, N>& after) {
  static_assert(N <= 32);
  std::uint32_t cells = 0;
  std::size_t first = 0;
  for (; first + 8 <= N; first += 8) {
    const std::uint64_t was = CellWord(std::span<const std::uint8_t, 8>(before.data() + first, 8));
    const std::uint64_t is = CellWord(std::span<const std::uint8_t, 8>(after.data() + first, 8));
    cells |= DifferingBytes(was, is) << first;
  }
  for (; first < N; ++first) {
    if (before[first] != after[first]) cells |= 1u << first;
  }
  return cells;
}

// Moves the line one place left with `code` coming in at the right end;
// returns the cells that changed.
template <std::size_t N>
std::uint32_t ScrollIn(std::array<std::uint8_t, N>& line, std::uint8_t code) {
  const std::array<std::uint8_t, N> before = line;
  std::shift_left(line.begin(), line.end(), 1);
  line.back() = kPhoneCharTable[code];
  return Differing(before, line);
}

template <std::size_t N>
std::uint32_t Blank(std::array<std::uint8_t, N>& line) {
  const std::array<std::uint8_t, N> before = line;
  line.fill(' ');
  return Differing(before, line);
}

}  // namespace

void DisplayEmulator::LineChanged(std::size_t line, std::uint32_t cells) {
  (line == 1 ? changes.line1 : changes.line2) |= cells;
}

void DisplayEmulator::SetLineAttr(std::size_t line, std::uint16_t attr) {
  std::uint16_t& current = line == 1 ? line1Attr : line2Attr;
  if (current == attr) return;
  current = attr;
  LineChanged(line, line == 1 ? kAllOfLine1 : kAllOfLine2);
}

void DisplayEmulator::SetLamp(std::size_t lamp, std::uint16_t attr) {
  std::uint16_t& current =
      lamp < indicatorAttr.size() ? indicatorAttr[lamp] : extraAttr[lamp - indicatorAttr.size()];
  if (current == attr) return;
  current = attr;
  changes.lamps = static_cast<std::uint16_t>(changes.lamps | 1u << lamp);
}

DisplayEmulator::DisplayEmulator(SerialPortService& givenPort, const Services& givenServices)
    : port(givenPort), services(givenServices) {}

DisplayState DisplayEmulator::State() const {
  return DisplayState{line1,         line2,         line1Attr, line2Attr,
                      pendingEscape, indicatorAttr, extraAttr, indicatorJustSet};
}

bool DisplayEmulator::PollDisplay() {
  if (pausesOverrun && !atRest) return false;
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
  while (MayTakeAtRest() && PollDisplay()) any = true;
  atRest = false;
  Clock* clock = services.clock;
  if (any || clock == nullptr) return;
  if (heldUntilUs) {
    clock->IdleWaitUntilUs(*heldUntilUs);
  } else {
    clock->IdleWait();
  }
  // What ended the wait is most often the telephone's next byte: taken now,
  // it costs the loop around no second pass for it.
  atRest = true;
  while (MayTakeAtRest() && PollDisplay()) {
  }
  atRest = false;
}

void DisplayEmulator::Pause(std::uint32_t pauseMs) {
  Clock& clock = *services.clock;
  if (atRest) {
    heldUntilUs = clock.NowUs() + std::uint64_t{pauseMs} * kUsPerMs;
    return;
  }
  if (pausesOverrun || StopRequested()) return;
  if (pauseMs > kPauseBudgetMs - pausedMs) {
    pausesOverrun = true;
    port.Report(LinkEvent{.kind = LinkEventKind::kReceiveFault,
                          .direction = LinkDirection::kFromPhone,
                          .fault = ReceiveFault::kPausesOverrun,
                          .count = kPauseBudgetMs / kMsPerSecond});
    return;
  }
  pausedMs += pauseMs;
  const std::uint64_t endUs = clock.NowUs() + std::uint64_t{pauseMs} * kUsPerMs;
  for (std::uint64_t now = clock.NowUs(); now < endUs && !StopRequested(); now = clock.NowUs()) {
    clock.DelayUntilUs(std::min(endUs, now + std::uint64_t{kPauseSliceMs} * kUsPerMs));
  }
}

void DisplayEmulator::ResetDisplay() {
  indicatorJustSet = 0;
  pendingEscape = 0;
  ApplyControl('0');
  ApplyControl('1');
  ApplyControl('2');
  for (std::size_t extra = 0; extra < kExtrasAtReset.size(); ++extra) {
    SetLamp(indicatorAttr.size() + extra, kExtrasAtReset[extra]);
  }
}

void DisplayEmulator::BlankDisplay() {
  indicatorJustSet = 0;
  pendingEscape = 0;
  LineChanged(1, Blank(line1));
  LineChanged(2, Blank(line2));
  SetLineAttr(1, 0);
  SetLineAttr(2, 0);
  for (std::size_t lamp = 0; lamp < kLampCount; ++lamp) SetLamp(lamp, 0);
}

void DisplayEmulator::InterpretByte(std::uint8_t byte) {
  if (pendingEscape != 0) {
    const std::uint8_t escape = pendingEscape;
    pendingEscape = 0;
    ApplyEscape(escape, byte);
  } else if (byte <= 15) {
    LineChanged(1, ScrollIn(line1, byte));
  } else if ((byte >= 16 && byte <= 47) || (byte >= 80 && byte <= 95)) {
    LineChanged(2, ScrollIn(line2, byte));
  } else if (byte <= 63) {
    ApplyControl(byte);
  } else if (byte >= 96 && byte <= 159) {
    pendingEscape = byte;
  }
  // 64..79 and the codes above 159 have no meaning.
}

void DisplayEmulator::ApplyEscape(std::uint8_t escape, std::uint8_t operand) {
  if (escape <= 105) {
    // 96 writes position 32 (the last), 105 position 23.
    if (operand <= 47) {
      const std::size_t position = kLine2Length - 1 - (escape - 96);
      const std::uint8_t character = kPhoneCharTable[operand];
      if (line2[position] != character) LineChanged(2, 1u << position);
      line2[position] = character;
    }
  } else if (escape >= 112 && escape <= 123) {
    if (operand <= 2) {
      indicatorJustSet = 1;
      SetLamp(escape - 112u, kIndicatorStates[operand]);
    }
  } else if (escape >= 124 && escape <= 127) {
    if (operand <= 2) SetLamp(escape - 112u, kExtraStates[escape - 124][operand]);
  }
}

void DisplayEmulator::ApplyControl(std::uint8_t control) {
  switch (control) {
    case '0':
      LineChanged(1, Blank(line1));
      SetLineAttr(1, 0);
      break;
    case '1':
      LineChanged(2, Blank(line2));
      SetLineAttr(2, 0);
      break;
    case '2':
      for (std::size_t lamp = 0; lamp < indicatorAttr.size(); ++lamp) SetLamp(lamp, 0);
      break;
    case '3':
      SetLineAttr(1, kBlinking);
      break;
    case '4':
      SetLineAttr(2, kBlinking);
      break;
    case '9':
      // The telephone follows an indicator with a "9" that must not move the line.
      if (indicatorJustSet != 0) {
        indicatorJustSet = 0;
      } else {
        const std::array<std::uint8_t, kLine1Length> before = line1;
        std::shift_right(line1.begin(), line1.end(), 1);
        line1.front() = ' ';
        LineChanged(1, Differing(before, line1));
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
