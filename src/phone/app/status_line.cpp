#include "phone/app/status_line.h"

#include <algorithm>

#include "phone/operations/outcome_text.h"
#include "platform/base/outside_text.h"
#include "platform/base/remote_port_url.h"
#include "platform/base/utf8.h"

namespace type7402 {
namespace {

constexpr std::uint32_t kLineBytesPerSecond = 60;  // 600 baud, 10 bits a byte
constexpr std::string_view kModified = "modified";
constexpr std::string_view kTextsBlank = "texts blank";
constexpr std::string_view kGap = "  ";
// The most an outcome can have on an 80-column line: beside "COM1 open".
constexpr std::size_t kLongOutcome = StatusLine::kWidth - std::string_view("COM1 open").size() - 2;

std::string_view StateWord(PortState state) {
  switch (state) {
    case PortState::kOpen:
      return "open";
    case PortState::kLost:
      return "lost";
    case PortState::kClosed:
    case PortState::kNone:
      break;
  }
  return "closed";
}

}  // namespace

std::uint32_t OperationProgress::SecondsLeft() const {
  const std::uint64_t ms =
      std::uint64_t{lineBytesToGo + laterLineBytes} * 1000 / kLineBytesPerSecond + waitMsToGo +
      laterWaitMs;
  return static_cast<std::uint32_t>((ms + 999) / 1000);
}

std::uint8_t OperationProgress::Percent() const {
  if (lineBytes == 0) return 0;
  const std::uint32_t done = lineBytes - std::min(lineBytes, lineBytesToGo);
  return static_cast<std::uint8_t>(std::uint64_t{done} * 100 / lineBytes);
}

void StatusLine::WritePlanned(std::uint32_t lineBytes, std::uint32_t waitMs) {
  plannedLineBytes = lineBytes;
  plannedWaitMs = waitMs;
}

void StatusLine::AreaStarted(std::string caption, std::uint16_t framesExpected,
                             std::uint32_t lineBytes, std::uint32_t waitMs, bool lengthOpen) {
  plannedLineBytes -= std::min(plannedLineBytes, lineBytes);
  plannedWaitMs -= std::min(plannedWaitMs, waitMs);
  progress = OperationProgress{};
  progress->caption = std::move(caption);
  progress->framesExpected = framesExpected;
  progress->lineBytes = lineBytes;
  progress->lineBytesToGo = lineBytes;
  progress->waitMs = waitMs;
  progress->waitMsToGo = waitMs;
  progress->laterLineBytes = plannedLineBytes;
  progress->laterWaitMs = plannedWaitMs;
  progress->lengthOpen = lengthOpen;
  progress->startUs = clock != nullptr ? clock->NowUs() : 0;
  ++generation;
}

void StatusLine::AreaPauses(std::uint32_t waitMs) {
  if (!progress) return;
  plannedWaitMs -= std::min(plannedWaitMs, waitMs);
  progress->laterWaitMs = plannedWaitMs;
  progress->waitMs = waitMs;
  progress->waitMsToGo = waitMs;
  ++generation;
}

void StatusLine::FrameDone(std::uint16_t frames, std::uint32_t lineBytesToGo) {
  if (!progress) return;
  ++generation;
  progress->frames = frames;
  progress->lineBytesToGo = lineBytesToGo;
  if (progress->lengthOpen && clock != nullptr) {
    const std::uint64_t now = clock->NowUs();
    progress->secondsSoFar =
        static_cast<std::uint32_t>((now - std::min(now, progress->startUs)) / 1000000);
  }
  // The pauses fall between the frames: what is left of them goes with the
  // frames still to come.
  const std::uint16_t expected = std::max(progress->framesExpected, frames);
  progress->waitMsToGo = expected == 0
                             ? 0
                             : static_cast<std::uint32_t>(std::uint64_t{progress->waitMs} *
                                                          (expected - frames) / expected);
}

void StatusLine::Finish(std::string outcome) {
  progress.reset();
  plannedLineBytes = 0;
  plannedWaitMs = 0;
  lastOutcome = std::move(outcome);
  ++generation;
}

std::string StatusLine::Text(const PortStatus& port, std::string_view menuKey, bool modified,
                             bool textsBlank, std::size_t width) const {
  width = std::max(width, kWidth);
  std::string activity;
  if (progress) {
    activity = ProgressField(*progress);
  } else if (!menuKey.empty()) {
    activity = "Key: " + std::string(menuKey);
  } else {
    activity = lastOutcome;
  }
  // Outcomes carry file names and devices; the line stays one line of text.
  activity = Escaped(activity);
  std::string flags;
  if (textsBlank) flags = kTextsBlank;
  if (modified) flags += (flags.empty() ? "" : std::string(kGap)) + std::string(kModified);
  const std::size_t tail = flags.empty() ? 0 : kGap.size() + flags.size();
  // The device gives way first when the rest would not fit; after a failed
  // open the field keeps the device and why, and what follows gives way.
  std::string line = PortField(port, port.failure.empty() ? kPortWidth : kFailedPortWidth);
  if (port.failure.empty() &&
      Utf8Length(line) + kGap.size() + Utf8Length(activity) + tail > width) {
    line = PortField(PortStatus{port.number, {}, port.state, {}}, kPortWidth);
  }
  const std::size_t room = width - Utf8Length(line) - kGap.size() - tail;
  if (!activity.empty()) {
    line += kGap;
    line += CutRight(activity, room);
    // Only an outcome too long for any 80-column line is kept: one cut for
    // want of room beside a long port field is said by the port's report.
    const bool outcomeShown = !progress && menuKey.empty();
    const std::size_t length = Utf8Length(activity);
    if (outcomeShown && length > room && length > kLongOutcome && cutNotedAt != generation + 1) {
      cutOutcomes.push_back(lastOutcome);
      cutNotedAt = generation + 1;
    }
  }
  if (!flags.empty()) {
    line.append(width - flags.size() - Utf8Length(line), ' ');
    line += flags;
  }
  return line;
}

std::string PortField(const PortStatus& port, std::size_t width) {
  if (port.number == 0) return "no port";
  const std::string name = PortName(port.number);
  if (!port.failure.empty()) {
    const std::string failure = ": " + port.failure;
    if (port.device.empty()) return name + failure;
    const std::size_t fixed = name.size() + 1 + Utf8Length(failure);
    const std::size_t room = width > fixed ? width - fixed : 1;
    return name + " " + CutLeft(Escaped(PortShownAs(port.device)), room) + failure;
  }
  const std::string_view state = StateWord(port.state);
  if (port.device.empty()) return name + " " + std::string(state);
  const std::size_t fixed = name.size() + 2 + state.size();
  const std::size_t room = width > fixed ? width - fixed : 1;
  return name + " " + CutLeft(Escaped(PortShownAs(port.device)), room) + " " + std::string(state);
}

std::string ProgressField(const OperationProgress& progress) {
  if (progress.lengthOpen) {
    return progress.caption + " " + std::to_string(progress.frames) +
           (progress.frames == 1 ? " frame, " : " frames, ") +
           std::to_string(progress.secondsSoFar) + " s so far";
  }
  return progress.caption + " " + std::to_string(progress.frames) + "/" +
         std::to_string(progress.framesExpected) + ", " + std::to_string(progress.SecondsLeft()) +
         " s left";
}

}  // namespace type7402
