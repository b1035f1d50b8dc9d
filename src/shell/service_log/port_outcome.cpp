#include "shell/service_log/port_outcome.h"

#include "shell/service_log/batch_status.h"

namespace type7402 {
namespace {

JsonValue Strings(const std::vector<std::string>& texts) {
  JsonValue::Array items;
  for (const std::string& text : texts) items.emplace_back(text);
  return items;
}

JsonValue Verdict(const std::optional<bool>& match) {
  return match ? JsonValue(*match) : JsonValue();
}

bool Differs(const CompareVerdicts& verdicts) {
  return verdicts.customerData == false || verdicts.countryData == false ||
         verdicts.alternativeTexts == false;
}

std::string_view AreaKey(OperationArea area) {
  switch (area) {
    case OperationArea::kCountryData:
      return "country_data";
    case OperationArea::kAlternativeTexts:
      return "alternative_texts";
    case OperationArea::kCustomerData:
    case OperationArea::kShortNumbers:
    case OperationArea::kSerialNumber:
      break;
  }
  return "customer_data";
}

JsonValue DifferenceItems(const std::vector<CompareDifference>& differences) {
  JsonValue::Array items;
  for (const CompareDifference& byte : differences) {
    JsonObject item;
    item.Add("area", std::string(AreaKey(byte.area)))
        .Add("record", byte.slot ? JsonValue(*byte.slot + 1) : JsonValue())
        .Add("byte", byte.offset)
        .Add("memory", byte.memory)
        .Add("telephone", byte.telephone ? JsonValue(*byte.telephone) : JsonValue());
    items.push_back(item.Value());
  }
  return items;
}

}  // namespace

PortOutcome OutcomeOf(const OperationRecord& record, std::string byId) {
  PortOutcome outcome;
  outcome.device = record.device;
  outcome.byId = std::move(byId);
  outcome.command = record.command;
  outcome.files = record.files;
  outcome.status = BatchStatus(record.code);
  if (record.code != MessageCode::kNone) outcome.message = MessageText(record.code);
  outcome.esn = record.esn;
  outcome.verdicts = record.verdicts;
  if (record.verdicts && Differs(*record.verdicts)) outcome.status = kBatchDiffers;
  return outcome;
}

JsonValue OutcomeRecord(const PortOutcome& outcome) {
  JsonObject record;
  record.Add("device", outcome.device)
      .AddText("by_id", outcome.byId)
      .Add("command", outcome.command)
      .Add("files", Strings(outcome.files))
      .Add("status", outcome.status)
      .AddText("message", outcome.message)
      .AddText("reason", outcome.reason)
      .AddText("esn", outcome.esn);
  if (outcome.verdicts) {
    const CompareVerdicts& verdicts = *outcome.verdicts;
    JsonObject areas;
    areas.Add("customer_data", Verdict(verdicts.customerData))
        .Add("country_data", Verdict(verdicts.countryData))
        .Add("alternative_texts", Verdict(verdicts.alternativeTexts));
    record.Add("verdicts", areas.Value())
        .Add("differences", static_cast<std::int64_t>(verdicts.differences.size()));
    if (outcome.listDifferences)
      record.Add("difference_list", DifferenceItems(verdicts.differences));
  } else {
    record.Add("verdicts", JsonValue()).Add("differences", JsonValue());
  }
  record.AddText("file", outcome.file);
  return record.Value();
}

JsonValue SelectMembers(const JsonValue& record, std::initializer_list<std::string_view> names) {
  JsonObject selected;
  for (const std::string_view name : names) {
    const JsonValue* member = record.Member(name);
    selected.Add(std::string(name), member != nullptr ? *member : JsonValue());
  }
  return selected.Value();
}

JsonValue ScriptRecord(const JsonValue& record) {
  JsonValue selected = SelectMembers(record, {"device", "command", "status", "message", "reason",
                                              "esn", "verdicts", "differences", "file"});
  const JsonValue* listed = record.Member("difference_list");
  if (listed == nullptr) return selected;
  JsonValue::Object members = *selected.Members();
  members.emplace_back("difference_list", *listed);
  return members;
}

JsonValue LogRecord(const JsonValue& record, const std::string& time) {
  JsonValue::Object members = {{"time", JsonValue(time)}};
  const JsonValue rest =
      SelectMembers(record, {"device", "by_id", "command", "files", "status", "message", "reason",
                             "esn", "verdicts", "differences"});
  for (const auto& member : *rest.Members()) members.push_back(member);
  return members;
}

}  // namespace type7402
