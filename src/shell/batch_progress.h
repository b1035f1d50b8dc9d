#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "phone/operation_core.h"

namespace type7402 {

// Where an exchange stands: "Writing Country Data", 3 frames of 4, about
// 7 seconds to go.
struct ProgressReport {
  std::string caption;
  std::uint16_t frames = 0;
  std::uint16_t framesExpected = 0;
  std::uint32_t secondsLeft = 0;
};

// "Writing Country Data 3/4, 7 s left"; without frames (the ESN) just the
// caption and the time.
std::string FormatProgress(const ProgressReport& report);

// One line each way between a port's process and the parent.
std::string EncodeProgress(const ProgressReport& report);
std::optional<ProgressReport> DecodeProgress(std::string_view line);

// An operation's observer that reports after each area start and frame.
// The time left is the line bytes still to go at 60 a second, the pauses a
// short-number write still makes after its short frames, and the waits of
// the end of the exchange.
class BatchProgress : public OperationObserver {
 public:
  using Sink = std::function<void(const ProgressReport&)>;

  // `action` is the box's word: "Reading", "Writing" or "Comparing".
  BatchProgress(std::string_view action, bool writes, std::uint8_t delayFactor, Sink sink);

  void AreaStarted(OperationArea area, std::uint16_t framesExpected,
                   std::uint32_t lineBytes) override;
  void FrameDone(std::uint16_t frames, std::uint32_t lineBytesToGo) override;

 private:
  void Report(std::uint32_t lineBytesToGo);

  std::string action;
  bool writes = false;
  std::uint8_t delayFactor = 0;
  Sink sink;
  OperationArea area = OperationArea::kCustomerData;
  ProgressReport current;
};

}  // namespace type7402
