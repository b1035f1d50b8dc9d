/*
 * Supplies the texts an operation shows: area names, comparison results and programming dates. The
 * functions keep no state, and the string views they return refer to literals, so they stay valid
 * for the whole run.
 */
#include "phone/operations/operation_area.h"

namespace type7402 {

std::string_view AreaCaption(OperationArea area) {
  switch (area) {
    case OperationArea::kCustomerData:
      return "Customer Data";
    case OperationArea::kCountryData:
      return "Country Data";
    case OperationArea::kAlternativeTexts:
      return "Alternative Texts";
    case OperationArea::kShortNumbers:
      return "Short Numbers";
    case OperationArea::kSerialNumber:
      return "Electrical Snr.";
  }
  // Reached only by a value outside the enumeration, which gets an empty caption.
  return {};
}

std::vector<std::string_view> VerdictLines(const CompareVerdicts& verdicts) {
  std::vector<std::string_view> lines;
  const auto add = [&lines](const std::optional<bool>& verdict, std::string_view match,
                            std::string_view failed) {
    // An empty verdict is an area that was not compared and adds no line, so the result can be
    // empty.
    if (verdict) lines.push_back(*verdict ? match : failed);
  };
  add(verdicts.customerData, "Customer Data match", "Customer Data failed");
  add(verdicts.countryData, "Country Data match", "Country Data failed");
  add(verdicts.alternativeTexts, "Alter. Texts match", "Alter. Texts failed");
  return lines;
}

std::string StampDateText(std::span<const std::uint8_t, kDateStampSize> stamp) {
  const auto digit = [](std::uint8_t b) { return b <= 9 ? static_cast<char>('0' + b) : '?'; };
  // Two digits of the year are all the stamp keeps; the telephones in
  // service were first programmed in the 1980s.
  constexpr std::uint8_t kFirstCenturyDecade = 8;
  std::string century = "20";
  // Each stamp byte is one digit: 9 5 0 6 gives "1995-06" and 2 4 0 6 gives "2024-06". A first
  // byte above 9 keeps the "20".
  if (stamp[0] <= 9 && stamp[0] >= kFirstCenturyDecade) century = "19";
  return century + digit(stamp[0]) + digit(stamp[1]) + "-" + digit(stamp[2]) + digit(stamp[3]);
}

std::string ProgrammedLine(const StampDates& dates, std::string_view firstName,
                           std::string_view secondName) {
  return "programmed " + StampDateText(dates.memory) + " in " + std::string(firstName) + ", " +
         StampDateText(dates.telephone) + " in " + std::string(secondName);
}

}  // namespace type7402
