#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "phone/operations/operation_core.h"

namespace type7402 {

// Where an exchange stands: "Writing Country Data", 3 frames of 4, about
// 7 seconds to go. Where the telephone decides how much it sends (a read
// of Country Data or short numbers) nothing is left to estimate: the
// frames received and the seconds so far.
struct ProgressReport {
  std::string caption;
  std::uint16_t frames = 0;
  std::uint16_t framesExpected = 0;
  std::uint32_t secondsLeft = 0;
  bool lengthOpen = false;
  std::uint32_t secondsSoFar = 0;
};

// "Writing Country Data 3/4, 7 s left"; without frames (the ESN) just the
// caption and the time; "Reading Short Numbers 12 frames, 4 s so far".
std::string FormatProgress(const ProgressReport& report);

// One line each way between a port's process and the parent.
std::string EncodeProgress(const ProgressReport& report);
std::optional<ProgressReport> DecodeProgress(std::string_view line);

// An operation's observer that reports after each area start and frame.
// The time left is the line bytes still to go at 60 a second, the pauses
// the protocol still makes after short frames, and the waits of the end of
// the exchange; for a write, the areas still to come are counted too.
class BatchProgress : public OperationObserver {
 public:
  using Sink = std::function<void(const ProgressReport&)>;

  // `action` is the box's word: "Reading", "Writing" or "Comparing".
  // `elapsedMs` tells the time since any fixed moment (the seconds so far).
  BatchProgress(std::string_view action, bool writes, Sink sink,
                std::function<std::uint64_t()> elapsedMs);

  void WritePlanned(std::uint32_t lineBytes, std::uint32_t pauseMs) override;
  void AreaStarted(OperationArea area, std::uint16_t framesExpected,
                   std::uint32_t lineBytes) override;
  void AreaPauses(std::uint32_t pauseMs) override;
  void FrameDone(std::uint16_t frames, std::uint32_t lineBytesToGo) override;

 private:
  void Report();

  std::string action;
  bool writes = false;
  Sink sink;
  std::function<std::uint64_t()> elapsedMs;
  OperationArea area = OperationArea::kCustomerData;
  ProgressReport current;
  std::uint64_t areaStartMs = 0;
  // Of a write: what the areas not yet begun still hold.
  std::uint32_t laterLineBytes = 0;
  std::uint32_t laterPauseMs = 0;
  // Of the area under way: its line bytes still to go, its pauses in all.
  std::uint32_t lineBytesToGo = 0;
  std::uint32_t areaPauseMs = 0;
};

}  // namespace type7402
