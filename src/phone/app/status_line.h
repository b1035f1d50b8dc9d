#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_driver.h"

namespace type7402 {

// The port as the status line names it.
enum class PortState : std::uint8_t { kNone, kOpen, kClosed, kLost };
struct PortStatus {
  std::uint16_t number = 0;  // 1 COM1, 2 COM2; 0 no port chosen
  std::string device;
  PortState state = PortState::kNone;
  // Why the port's last open failed, while it has not opened since
  // ("Permission denied"); the field shows it in place of the state.
  std::string failure;
};

// An operation under way: the caption of its box, frames done of those
// expected, and what is still to come on the line.
struct OperationProgress {
  std::string caption;
  std::uint16_t frames = 0;
  std::uint16_t framesExpected = 0;
  std::uint32_t lineBytesToGo = 0;
  std::uint32_t lineBytes = 0;
  std::uint32_t waitMsToGo = 0;  // pauses the protocol still prescribes
  std::uint32_t waitMs = 0;
  // Of a write: what the areas not yet begun hold.
  std::uint32_t laterLineBytes = 0;
  std::uint32_t laterWaitMs = 0;
  // A read whose length the telephone decides: no time left to tell, the
  // seconds it has taken instead.
  bool lengthOpen = false;
  std::uint64_t startUs = 0;
  std::uint32_t secondsSoFar = 0;

  // Bytes at 600 baud (60 a second) plus the pauses, rounded up; the areas
  // still to come counted.
  std::uint32_t SecondsLeft() const;
  // Of the area: 0..100, by line bytes.
  std::uint8_t Percent() const;
};

// The one line of text below the screen: the port, then what the program is
// doing or what came of the last thing it did, then "texts blank" while the
// Alternative Texts in memory never came from a file, and "modified" while
// an area of memory has edits nothing has saved or sent. Text is UTF-8.
class StatusLine {
 public:
  static constexpr std::size_t kWidth = 80;
  static constexpr std::size_t kPortWidth = 34;
  // After a failed open the field holds why, so it may take more.
  static constexpr std::size_t kFailedPortWidth = 48;

  // The clock the seconds so far are measured on; none: they stay 0.
  void SetClock(Clock* givenClock) { clock = givenClock; }
  // A write's line bytes and pauses over all its areas, before the first.
  void WritePlanned(std::uint32_t lineBytes, std::uint32_t waitMs);
  // Progress of one area of an operation; the box's caption. `lengthOpen`
  // for a read whose length the telephone decides.
  void AreaStarted(std::string caption, std::uint16_t framesExpected, std::uint32_t lineBytes,
                   std::uint32_t waitMs = 0, bool lengthOpen = false);
  // The pauses the protocol will make between the area's frames.
  void AreaPauses(std::uint32_t waitMs);
  void FrameDone(std::uint16_t frames, std::uint32_t lineBytesToGo);
  // The operation is over; `outcome` is what the line shows from now on.
  void Finish(std::string outcome);
  void SetOutcome(std::string outcome) {
    lastOutcome = std::move(outcome);
    ++generation;
  }
  // Moves on with every change of what the line shows.
  std::uint64_t Generation() const { return generation; }

  const std::optional<OperationProgress>& Progress() const { return progress; }
  const std::string& Outcome() const { return lastOutcome; }

  // `menuKey`: the highlighted pull-down item's key while a pull-down is
  // open, shown in place of the outcome. `width`: the terminal's, when wider.
  // An outcome cut to fit that no 80-column line could show whole is kept
  // among the CutOutcomes.
  std::string Text(const PortStatus& port, std::string_view menuKey, bool modified,
                   bool textsBlank = false, std::size_t width = kWidth) const;
  // Those outcomes, whole and in order, each once for each time it was the
  // outcome; for stderr once the screen is gone.
  const std::vector<std::string>& CutOutcomes() const { return cutOutcomes; }

 private:
  std::optional<OperationProgress> progress;
  Clock* clock = nullptr;
  std::uint32_t plannedLineBytes = 0;  // of a write, not yet in an area
  std::uint32_t plannedWaitMs = 0;
  std::string lastOutcome;
  std::uint64_t generation = 0;
  // Drawing the line finds the cut: what it was drawn with is known only
  // there.
  mutable std::vector<std::string> cutOutcomes;
  mutable std::uint64_t cutNotedAt = 0;  // the generation last noted, plus one
};

// "COM1 /dev/ttyUSB0 open", or "COM1 /dev/ttyUSB0: Permission denied" after
// a failed open, at most `width` characters: a long device path loses its
// beginning to "…".
std::string PortField(const PortStatus& port, std::size_t width);
// "Writing Country Data 3/16, 21 s left"; "Reading Country Data 5 frames,
// 3 s so far" where the telephone decides the length.
std::string ProgressField(const OperationProgress& progress);

}  // namespace type7402
