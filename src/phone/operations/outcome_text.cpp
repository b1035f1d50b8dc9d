#include "phone/operations/outcome_text.h"

#include <array>
#include <cstdio>

namespace type7402 {
namespace {

// As the verdict lines spell the areas: the captions, with the texts short.
std::string_view AreaName(OperationArea area) {
  return area == OperationArea::kAlternativeTexts ? "Alter. Texts" : AreaCaption(area);
}

std::string Hex(std::uint8_t byte) {
  std::array<char, 3> text{};
  std::snprintf(text.data(), text.size(), "%02X", byte);
  return text.data();
}

}  // namespace

std::string PortName(std::uint16_t port) { return "COM" + std::to_string(port); }

std::string TimedOutcome(std::string_view what, int hour, int minute) {
  std::array<char, 8> time{};
  std::snprintf(time.data(), time.size(), "%02d:%02d", hour % 100, minute % 100);
  return std::string(what) + " " + time.data();
}

std::string FailedOutcome(std::string_view operation, MessageCode code, std::string_view reason) {
  std::string text = std::string(operation) + " failed: " + MessageText(code);
  if (!reason.empty()) text += " (" + std::string(reason) + ")";
  return text;
}

std::string PortFailureReason(const CallResult& failure) {
  return failure.error != 0 ? failure.Reason() : MessageText(MessageCode::kPortOpenFailed);
}

std::string PortFailureOutcome(std::uint16_t port, const CallResult& failure) {
  std::string text = PortName(port);
  if (!failure.path.empty()) text += " " + failure.path;
  return text + ": " + PortFailureReason(failure);
}

std::string FileFailureOutcome(std::string_view use, const CallResult& failure, MessageCode code) {
  std::string text = std::string(use) + " file";
  if (!failure.path.empty()) text += " " + failure.path;
  const std::string reason = failure.Reason();
  return text + ": " + (!reason.empty() ? reason : MessageText(code));
}

std::string DifferenceOutcome(const CompareDifference& difference) {
  // Country records are numbered 1 to 8, as the edit forms number them.
  std::string text = difference.slot ? "Country record " + std::to_string(*difference.slot + 1)
                                     : std::string(AreaName(difference.area));
  text += " byte " + std::to_string(difference.offset) + ": memory " + Hex(difference.memory) +
          ", telephone " + (difference.telephone ? Hex(*difference.telephone) : "--") + "; " +
          std::to_string(difference.count) +
          (difference.count == 1 ? " byte differs" : " bytes differ");
  return text;
}

}  // namespace type7402
