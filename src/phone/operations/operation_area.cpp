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
  return {};
}

std::vector<std::string_view> VerdictLines(const CompareVerdicts& verdicts) {
  std::vector<std::string_view> lines;
  const auto add = [&lines](const std::optional<bool>& verdict, std::string_view match,
                            std::string_view failed) {
    if (verdict) lines.push_back(*verdict ? match : failed);
  };
  add(verdicts.customerData, "Customer Data match", "Customer Data failed");
  add(verdicts.countryData, "Country Data match", "Country Data failed");
  add(verdicts.alternativeTexts, "Alter. Texts match", "Alter. Texts failed");
  return lines;
}

}  // namespace type7402
