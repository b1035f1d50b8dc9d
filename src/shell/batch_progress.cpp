/*
 * Estimates how long an exchange still needs and turns that estimate into text. AreaStarted has to
 * come before the FrameDone calls of its area, because it sets the caption, area and frame total
 * they rely on; both end in Report, which works out the seconds and calls the sink. EncodeProgress
 * and DecodeProgress are a pair that must agree on four tab-separated fields, while FormatProgress
 * writes the line people read.
 */
#include "shell/batch_progress.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "link/block_protocol.h"

namespace type7402 {
namespace {

constexpr double kLineBytesPerSecond = 60.0;
// About 18.2 ticks a second, so 91 ticks come to roughly 5 s.
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
// Frames of fewer data bytes than this are followed by a pause of the delay
// factor in ms per byte missing; of the areas, only short-number records
// are that short, and every one of them is (12 to 28 bytes).
constexpr std::uint32_t kShortFrameBytes = 30;
constexpr char kSeparator = '\t';

// Empty fields are kept, and a line without a tab gives one field. The views point into `line`,
// which must outlive them.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(kSeparator, start);
    // Without a further tab `end` is npos, and substr cuts the oversized length down to the rest
    // of the line.
    fields.push_back(line.substr(start, end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit without calling it an error, so
  // "12x" is caught only by the end test. An empty field, or 70000 for a 16-bit count, fails
  // through the error code.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatProgress(const ProgressReport& report) {
  std::string text = report.caption;
  if (report.framesExpected > 0) {
    text += " " + std::to_string(report.frames) + "/" + std::to_string(report.framesExpected);
  }
  return text + ", " + std::to_string(report.secondsLeft) + " s left";
}

std::string EncodeProgress(const ProgressReport& report) {
  std::string caption = report.caption;
  for (char& c : caption) {
    // A tab in the caption would add a fifth field, and DecodeProgress would reject the line.
    if (c == kSeparator) c = ' ';
  }
  return caption + kSeparator + std::to_string(report.frames) + kSeparator +
         std::to_string(report.framesExpected) + kSeparator + std::to_string(report.secondsLeft);
}

std::optional<ProgressReport> DecodeProgress(std::string_view line) {
  const std::vector<std::string_view> fields = Fields(line);
  ProgressReport report;
  // The count is tested first, which keeps the indexing after it in range.
  if (fields.size() != 4 || !ParseNumber(fields[1], report.frames) ||
      !ParseNumber(fields[2], report.framesExpected) ||
      !ParseNumber(fields[3], report.secondsLeft)) {
    return std::nullopt;
  }
  report.caption = std::string(fields[0]);
  return report;
}

BatchProgress::BatchProgress(std::string_view givenAction, bool givenWrites,
                             std::uint8_t givenDelayFactor, Sink givenSink)
    : action(givenAction),
      writes(givenWrites),
      delayFactor(givenDelayFactor),
      sink(std::move(givenSink)) {}

void BatchProgress::AreaStarted(OperationArea startedArea, std::uint16_t framesExpected,
                                std::uint32_t lineBytes) {
  area = startedArea;
  current.caption = action + " " + std::string(AreaCaption(area));
  current.frames = 0;
  current.framesExpected = framesExpected;
  Report(lineBytes);
}

void BatchProgress::FrameDone(std::uint16_t frames, std::uint32_t lineBytesToGo) {
  current.frames = frames;
  Report(lineBytesToGo);
}

void BatchProgress::Report(std::uint32_t lineBytesToGo) {
  // The closing wait is part of each estimate, so the time does not drop to zero with the last
  // frame.
  double seconds = lineBytesToGo / kLineBytesPerSecond + kEndExchangeWaitTicks / kTicksPerSecond;
  if (writes && area == OperationArea::kShortNumbers && current.framesExpected > current.frames) {
    // Each frame's line bytes are its data and 4 more, so the bytes the
    // remaining frames fall short of 30 add up to this.
    const std::uint32_t framesLeft = current.framesExpected - current.frames;
    // Ten frames of 12 data bytes leave 160 line bytes; 34 * 10 = 340, so 180 bytes are missing,
    // and a delay factor of 18 adds 3.24 s.
    const std::uint32_t lineBytesShort = (kShortFrameBytes + kFrameOverhead) * framesLeft;
    // The values are unsigned, so subtracting without this test could wrap to a huge pause.
    if (lineBytesShort > lineBytesToGo) {
      seconds += (lineBytesShort - lineBytesToGo) * delayFactor / 1000.0;
    }
  }
  // Rounds up, so that 0.2 s shows as 1 and not as 0.
  current.secondsLeft = static_cast<std::uint32_t>(std::ceil(seconds));
  if (sink) sink(current);
}

}  // namespace type7402
