// The telephone's display stream over arbitrary bytes on the in-memory line,
// on the virtual clock, so that its pauses cost no real time.
//
// Input: a byte that chooses where the stream is cut in two, then the stream.
// Properties:
// - polled as an exchange polls it, the stream is taken whole and holds the
//   program exactly for the pauses its ":" and ";" controls ask, or, when
//   they come to more than one wait's budget, up to the pause that would
//   overrun it;
// - serviced at rest, nothing sleeps: each pass takes the bytes up to the
//   next pause, and the bytes after a pause wait until it has ended, so the
//   last byte is taken once the pauses before it have passed;
// - the stream at once, cut in two, or arriving byte by byte at the line's
//   pace leaves the same display;
// - the lines hold only characters of the telephone's table, and the
//   lamps and line attributes only the values of their states.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "link/display/phone_char_table.h"
#include "link/protocol/phone_link.h"
#include "platform/services.h"
#include "support/fuzz_check.h"
#include "support/fuzz_input.h"
#include "support/memory_serial_driver.h"
#include "support/virtual_clock.h"

namespace type7402 {
namespace {

// Stays below the receive queue, which would drop the rest.
constexpr std::size_t kMaxStream = 3000;
constexpr std::uint8_t kFirstEscape = 96;
constexpr std::uint8_t kLastEscape = 159;
constexpr std::uint64_t kPauseBudgetUs = std::uint64_t{kPauseBudgetMs} * 1000;

// The pauses the stream asks for: ":" 1 s and ";" 2.5 s when they arrive as
// control codes, not as the operand of an escape.
std::uint64_t PauseUs(std::span<const std::uint8_t> stream) {
  std::uint64_t pauseUs = 0;
  bool operand = false;
  for (const std::uint8_t byte : stream) {
    if (operand) {
      operand = false;
    } else if (byte >= kFirstEscape && byte <= kLastEscape) {
      operand = true;
    } else if (byte == ':') {
      pauseUs += 1000000;
    } else if (byte == ';') {
      pauseUs += 2500000;
    }
  }
  return pauseUs;
}

bool InCharTable(std::uint8_t character) {
  return std::ranges::find(kPhoneCharTable, character) != kPhoneCharTable.end();
}

void CheckValues(const DisplayState& state) {
  FUZZ_CHECK(std::ranges::all_of(state.line1, InCharTable));
  FUZZ_CHECK(std::ranges::all_of(state.line2, InCharTable));
  FUZZ_CHECK(state.line1Attr == 0 || state.line1Attr == 128);
  FUZZ_CHECK(state.line2Attr == 0 || state.line2Attr == 128);
  for (const std::uint16_t attr : state.indicatorAttr) {
    FUZZ_CHECK(attr == 0 || attr == 7 || attr == 135);
  }
  // Red, yellow, green, yellow: off, lit, blinking.
  constexpr std::array<std::array<std::uint16_t, 3>, 4> kExtra = {
      {{0, 4, 132}, {0, 14, 142}, {0, 2, 130}, {0, 14, 142}}};
  for (std::size_t i = 0; i < kExtra.size(); ++i) {
    FUZZ_CHECK(std::ranges::find(kExtra[i], state.extraAttr[i]) != kExtra[i].end());
  }
  FUZZ_CHECK(state.pendingEscape == 0 ||
             (state.pendingEscape >= kFirstEscape && state.pendingEscape <= kLastEscape));
  FUZZ_CHECK(state.indicatorJustSet <= 1);
}

// A phone link with COM1 open on its own line and clock.
struct Line {
  Line() { FUZZ_CHECK(link.Port().OpenPort(1)); }

  VirtualClock clock;
  MemorySerialDriver driver{clock};
  const Services services{.serial = &driver, .clock = &clock};
  PhoneLink link{services};
};

// Delivers the stream in two parts, servicing the display at rest after
// each until nothing waits.
DisplayState ServiceParts(std::span<const std::uint8_t> stream, std::size_t cut) {
  Line line;
  for (const std::span<const std::uint8_t> part : {stream.first(cut), stream.subspan(cut)}) {
    line.driver.Deliver(part);
    while (line.driver.Waiting(1) > 0) line.link.Display().ServiceDisplay();
  }
  FUZZ_CHECK(line.clock.DelayCount() == 0);
  // With no other event, the waits end at the pauses' ends: the last byte
  // comes after every pause before it (one that ends the stream holds
  // nothing back).
  if (!stream.empty()) {
    FUZZ_CHECK(line.clock.NowUs() == PauseUs(stream.first(stream.size() - 1)));
  }
  return line.link.Display().State();
}

}  // namespace
}  // namespace type7402

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace type7402;
  FuzzInput input(data, size);
  const std::uint8_t cutChoice = input.Byte();
  const std::span<const std::uint8_t> stream = input.Take(kMaxStream);

  // All of it at once, as an exchange polls: the pauses are exactly those
  // asked for.
  Line whole;
  whole.driver.Deliver(stream);
  std::size_t taken = 0;
  while (whole.link.Display().PollDisplay()) ++taken;
  FUZZ_CHECK(whole.clock.IdleWaitCount() == 0);
  const std::size_t cut = stream.size() * cutChoice / 256;
  DisplayState expected;
  if (PauseUs(stream) <= kPauseBudgetUs) {
    FUZZ_CHECK(!whole.link.Display().PausesOverrun());
    FUZZ_CHECK(taken == stream.size());
    FUZZ_CHECK(whole.clock.NowUs() == PauseUs(stream));
    expected = whole.link.Display().State();
    FUZZ_CHECK(ServiceParts(stream, cut) == expected);
  } else {
    // More pauses than one wait allows: the display stops at the pause that
    // would overrun the budget, having slept every pause before it.
    FUZZ_CHECK(whole.link.Display().PausesOverrun());
    FUZZ_CHECK(taken >= 1 && taken <= stream.size());
    FUZZ_CHECK(PauseUs(stream.first(taken)) > kPauseBudgetUs);
    FUZZ_CHECK(whole.clock.NowUs() == PauseUs(stream.first(taken - 1)));
    // At rest nothing is budgeted: every way of delivering the stream leaves
    // the same display.
    expected = ServiceParts(stream, 0);
    FUZZ_CHECK(ServiceParts(stream, cut) == expected);
  }
  CheckValues(expected);

  // At 600 baud, serviced as the program's input loops do.
  Line paced;
  paced.driver.DeliverPaced(std::vector<std::uint8_t>(stream.begin(), stream.end()));
  while (paced.clock.HasPendingEvents() || paced.driver.Waiting(1) > 0) {
    paced.link.Display().ServiceDisplay();
  }
  FUZZ_CHECK(paced.link.Display().State() == expected);
  return 0;
}
