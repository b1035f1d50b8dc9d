/*
 * Turns the events of a running exchange into progress reports, and reports into text for the
 * terminal or into one tab-separated line that can be read back. BatchProgress keeps two budgets
 * of line bytes and pauses, one for the area under way and one for the areas after it.
 * WritePlanned fills the later budget, each area start or pause notice moves its share across, and
 * every event but WritePlanned ends in Report, which works out the times and calls the sink. The
 * encoder and decoder must agree on the order and number of fields.
 */
#include "shell/batch/batch_progress.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "link/protocol/block_protocol.h"

namespace type7402 {
namespace {

constexpr double kLineBytesPerSecond = 60.0;
// About 18.2 ticks a second; dividing a wait in ticks by this gives seconds.
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
constexpr char kSeparator = '\t';

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(kSeparator, start);
    // At the last field `end` is npos, and substr cuts the oversized count to the rest of the
    // line. An empty line gives one empty field.
    fields.push_back(line.substr(start, end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  // The whole field must be the number: "12x", an empty field and a value too large for the type
  // all fail.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatProgress(const ProgressReport& report) {
  std::string text = report.caption;
  if (report.lengthOpen) {
    return text + " " + std::to_string(report.frames) +
           (report.frames == 1 ? " frame, " : " frames, ") + std::to_string(report.secondsSoFar) +
           " s so far";
  }
  if (report.framesExpected > 0) {
    text += " " + std::to_string(report.frames) + "/" + std::to_string(report.framesExpected);
  }
  return text + ", " + std::to_string(report.secondsLeft) + " s left";
}

std::string EncodeProgress(const ProgressReport& report) {
  std::string caption = report.caption;
  // A tab inside the caption would add a field, and DecodeProgress would then reject the line.
  for (char& c : caption) {
    if (c == kSeparator) c = ' ';
  }
  return caption + kSeparator + std::to_string(report.frames) + kSeparator +
         std::to_string(report.framesExpected) + kSeparator + std::to_string(report.secondsLeft) +
         kSeparator + (report.lengthOpen ? "1" : "0") + kSeparator +
         std::to_string(report.secondsSoFar);
}

std::optional<ProgressReport> DecodeProgress(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  ProgressReport report;
  if (fields.size() != 6 || !ParseNumber(fields[1], report.frames) ||
      !ParseNumber(fields[2], report.framesExpected) ||
      !ParseNumber(fields[3], report.secondsLeft) || (fields[4] != "0" && fields[4] != "1") ||
      !ParseNumber(fields[5], report.secondsSoFar)) {
    return std::nullopt;
  }
  report.caption = std::string(fields[0]);
  report.lengthOpen = fields[4] == "1";
  return report;
}

BatchProgress::BatchProgress(std::string_view givenAction, bool givenWrites, Sink givenSink,
                             std::function<std::uint64_t()> givenElapsedMs)
    : action(givenAction),
      writes(givenWrites),
      sink(std::move(givenSink)),
      elapsedMs(std::move(givenElapsedMs)) {}

void BatchProgress::WritePlanned(std::uint32_t lineBytes, std::uint32_t pauseMs) {
  laterLineBytes = lineBytes;
  laterPauseMs = pauseMs;
}

void BatchProgress::AreaStarted(OperationArea startedArea, std::uint16_t framesExpected,
                                std::uint32_t lineBytes) {
  area = startedArea;
  current.caption = action + " " + std::string(AreaCaption(area));
  current.frames = 0;
  current.framesExpected = framesExpected;
  // A read of Country Data or short numbers brings what the telephone holds.
  current.lengthOpen =
      !writes && (area == OperationArea::kCountryData || area == OperationArea::kShortNumbers);
  areaStartMs = elapsedMs ? elapsedMs() : 0;
  areaPauseMs = 0;
  // Taking the minimum keeps the unsigned budget from wrapping below zero, as when no write was
  // planned and it is still 0.
  laterLineBytes -= std::min(laterLineBytes, lineBytes);
  lineBytesToGo = lineBytes;
  Report();
}

void BatchProgress::AreaPauses(std::uint32_t pauseMs) {
  // Until this call the area's pauses still count in laterPauseMs, so the report made at the
  // area's start already includes them.
  areaPauseMs = pauseMs;
  laterPauseMs -= std::min(laterPauseMs, pauseMs);
  Report();
}

void BatchProgress::FrameDone(std::uint16_t frames, std::uint32_t areaLineBytesToGo) {
  current.frames = frames;
  lineBytesToGo = areaLineBytesToGo;
  Report();
}

void BatchProgress::Report() {
  if (current.lengthOpen) {
    const std::uint64_t now = elapsedMs ? elapsedMs() : 0;
    current.secondsSoFar = static_cast<std::uint32_t>((now - std::min(now, areaStartMs)) / 1000);
  }
  // The pauses fall between the frames: what is left of them goes with the
  // frames still to come.
  const std::uint32_t expected = std::max<std::uint32_t>(current.framesExpected, current.frames);
  // With 2000 ms of pauses and 1 frame of 4 done, 2000 * 3 / 4 leaves 1500 ms. The product is
  // taken in 64 bits so that it cannot overflow.
  const std::uint32_t pausesToGo =
      expected == 0 ? 0
                    : static_cast<std::uint32_t>(std::uint64_t{areaPauseMs} *
                                                 (expected - current.frames) / expected);
  const double seconds = (lineBytesToGo + laterLineBytes) / kLineBytesPerSecond +
                         (pausesToGo + laterPauseMs) / 1000.0 +
                         kEndExchangeWaitTicks / kTicksPerSecond;
  // Rounded up, so 2.1 seconds shows as 3.
  current.secondsLeft = static_cast<std::uint32_t>(std::ceil(seconds));
  if (sink) sink(current);
}

}  // namespace type7402
