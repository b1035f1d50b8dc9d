#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "link/port/serial_port_service.h"

namespace type7402 {

inline constexpr std::size_t kLine1Length = 23;
inline constexpr std::size_t kLine2Length = 32;
inline constexpr std::size_t kLampCount = 16;  // I1..I12, then R, Y1, G, Y2

// Inside an exchange, the display pauses one wait sleeps in all. A telephone
// that sends more (a stream of ";" fills the receive queue with hours of
// them) ends the exchange as a failure instead of holding it.
inline constexpr std::uint32_t kPauseBudgetMs = 10000;

// What of the display changed since a view last took the changes: one bit a
// cell of each line (bit i for position i; a line's attribute marks all its
// cells) and one a lamp. Bytes that leave everything as it was mark nothing.
struct DisplayChanges {
  std::uint32_t line1 = 0;
  std::uint32_t line2 = 0;
  std::uint16_t lamps = 0;

  bool Any() const { return (line1 | line2 | lamps) != 0; }
};

// What the display shows, and the interpreter's state between bytes.
struct DisplayState {
  std::array<std::uint8_t, kLine1Length> line1{};
  std::array<std::uint8_t, kLine2Length> line2{};
  std::uint16_t line1Attr = 0;  // 0 or 128 (blinking)
  std::uint16_t line2Attr = 0;
  std::uint8_t pendingEscape = 0;                 // escape awaiting its operand; 0 none
  std::array<std::uint16_t, 12> indicatorAttr{};  // escapes 112..123
  std::array<std::uint16_t, 4> extraAttr{};       // escapes 124..127
  std::uint8_t indicatorJustSet = 0;              // swallows the next control "9"

  friend bool operator==(const DisplayState&, const DisplayState&) = default;
};

// The telephone's display as it describes it on the serial line: two text
// lines that characters scroll into from the right, characters written at
// fixed places of the lower line, and sixteen indicator lamps. Every byte
// that arrives on `port` outside a block transfer goes through PollDisplay;
// the pauses and the idle wait take the clock given in `services`.
class DisplayEmulator {
 public:
  DisplayEmulator(SerialPortService& port, const Services& services);
  DisplayEmulator(const DisplayEmulator&) = delete;
  DisplayEmulator& operator=(const DisplayEmulator&) = delete;

  // Interprets one received byte and returns true; false at once when none
  // is waiting. Control codes ":" and ";" hold the program for 1 s and 2.5 s;
  // a pause begun at rest that is still running is waited out first, as it
  // would have held the whole program.
  // Inside an exchange, once the pauses of the wait have overrun their
  // budget, nothing more is taken.
  bool PollDisplay();
  // The display at rest, for the loops that wait for the technician: hands
  // every received byte to PollDisplay; when none was taken, blocks in the
  // idle wait, so a loop that polls input around it never spins, and then
  // takes the bytes that came meanwhile. Here a
  // pause holds only the display: the bytes after it wait in the receive
  // queue, and the idle wait ends at the pause's end at the latest, so keys,
  // the mouse and signals are served meanwhile.
  void ServiceDisplay();
  void ResetDisplay();
  // No telephone behind the line (its port lost or closed): both lines
  // blank, every lamp dark, no escape pending, as if nothing had been
  // received. What a telephone showed before cannot be taken for what it
  // shows now.
  void BlankDisplay();

  // The pauses inside an exchange: a new wait has the whole budget again; a
  // new exchange also forgets an overrun. A pause that would take the wait
  // past the budget is not slept: the overrun is reported on the link (a
  // receive fault) and stays until the next exchange.
  void NewWait() { pausedMs = 0; }
  void NewExchange() {
    pausedMs = 0;
    pausesOverrun = false;
  }
  bool PausesOverrun() const { return pausesOverrun; }
  // While `*flag` is set, pauses inside an exchange end within a slice of
  // kPauseSliceMs and new ones are not slept, so a stop is never held up by
  // what the telephone sends. Null (the default) never stops.
  void SetStopFlag(const std::atomic<bool>* flag) { stopFlag = flag; }

  // The lines as text (code page 437).
  std::string Line1Text() const { return std::string(line1.begin(), line1.end()); }
  std::string Line2Text() const { return std::string(line2.begin(), line2.end()); }
  DisplayState State() const;
  // Counts the bytes interpreted.
  std::uint64_t Generation() const { return displayGeneration; }
  const DisplayChanges& Changes() const { return changes; }
  // A view has drawn the changes.
  void TakeChanges() { changes = DisplayChanges{}; }

 private:
  template <std::size_t N>
  static constexpr std::array<std::uint8_t, N> Blanks() {
    std::array<std::uint8_t, N> blanks{};
    blanks.fill(' ');
    return blanks;
  }

  // The changes of one line, a lamp.
  void LineChanged(std::size_t line, std::uint32_t cells);
  void SetLineAttr(std::size_t line, std::uint16_t attr);
  void SetLamp(std::size_t lamp, std::uint16_t attr);

  // A display pause of `pauseMs`: held at rest, slept inside an exchange
  // within the wait's budget.
  void Pause(std::uint32_t pauseMs);
  bool StopRequested() const {
    return stopFlag != nullptr && stopFlag->load(std::memory_order_relaxed);
  }
  void InterpretByte(std::uint8_t byte);
  void ApplyEscape(std::uint8_t escape, std::uint8_t operand);
  void ApplyControl(std::uint8_t control);

  // At rest, false when PollDisplay would surely take nothing: no pause to
  // end and no byte the port may hold. The idle loop asks at every pass.
  bool MayTakeAtRest() const { return heldUntilUs || port.MayReceive(); }

  SerialPortService& port;
  const Services services;
  std::array<std::uint8_t, kLine1Length> line1 = Blanks<kLine1Length>();
  std::array<std::uint8_t, kLine2Length> line2 = Blanks<kLine2Length>();
  std::uint16_t line1Attr = 0;  // 0 or 128 (blinking)
  std::uint16_t line2Attr = 0;
  std::uint8_t pendingEscape = 0;                       // escape awaiting its operand; 0 none
  std::array<std::uint16_t, 12> indicatorAttr{};        // escapes 112..123
  std::array<std::uint16_t, 4> extraAttr{0, 0, 0, 14};  // escapes 124..127
  std::uint8_t indicatorJustSet = 0;                    // swallows the next control "9"
  std::uint64_t displayGeneration = 0;
  // Every cell and lamp counts as changed at first, for the first view.
  DisplayChanges changes{(1u << kLine1Length) - 1, ~0u, 0xFFFF};
  bool atRest = false;  // within ServiceDisplay
  // Where a pause begun at rest ends, on the clock's NowUs time line.
  std::optional<std::uint64_t> heldUntilUs;
  std::uint32_t pausedMs = 0;  // slept in the current wait of an exchange
  bool pausesOverrun = false;
  const std::atomic<bool>* stopFlag = nullptr;
};

}  // namespace type7402
