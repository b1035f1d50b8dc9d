#include "shell/service_log/port_outcome.h"

#include "shell/service_log/batch_status.h"

namespace type7402 {
namespace {

Json Verdict(const std::optional<bool>& match) { return match ? Json(*match) : Json(); }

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

Json DifferenceItems(const std::vector<CompareDifference>& differences) {
  Json items = Json::array();
  for (const CompareDifference& byte : differences) {
    Json item = Json::object();
    item["area"] = AreaKey(byte.area);
    item["record"] = byte.slot ? Json(*byte.slot + 1) : Json();
    item["byte"] = byte.offset;
    item["memory"] = byte.memory;
    item["telephone"] = byte.telephone ? Json(*byte.telephone) : Json();
    items.push_back(std::move(item));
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
  outcome.reason = record.reason;
  outcome.esn = record.esn;
  outcome.verdicts = record.verdicts;
  if (record.verdicts && Differs(*record.verdicts)) outcome.status = kBatchDiffers;
  return outcome;
}

Json OutcomeRecord(const PortOutcome& outcome) {
  Json record = Json::object();
  record["device"] = outcome.device;
  record["by_id"] = TextOrNull(outcome.byId);
  record["command"] = outcome.command;
  record["files"] = Json(outcome.files);
  record["status"] = outcome.status;
  record["message"] = TextOrNull(outcome.message);
  record["reason"] = TextOrNull(outcome.reason);
  record["esn"] = TextOrNull(outcome.esn);
  record["verdicts"] = nullptr;
  record["differences"] = nullptr;
  if (outcome.verdicts) {
    const CompareVerdicts& verdicts = *outcome.verdicts;
    Json areas = Json::object();
    areas["customer_data"] = Verdict(verdicts.customerData);
    areas["country_data"] = Verdict(verdicts.countryData);
    areas["alternative_texts"] = Verdict(verdicts.alternativeTexts);
    record["verdicts"] = std::move(areas);
    record["differences"] = verdicts.differences.size();
    if (outcome.listDifferences) record["difference_list"] = DifferenceItems(verdicts.differences);
  }
  record["file"] = TextOrNull(outcome.file);
  return record;
}

Json SelectMembers(const Json& record, std::initializer_list<std::string_view> names) {
  Json selected = Json::object();
  for (const std::string_view name : names) {
    const Json* member = JsonMember(record, name);
    selected[std::string(name)] = member != nullptr ? *member : Json();
  }
  return selected;
}

Json ScriptRecord(const Json& record) {
  Json selected = SelectMembers(record, {"device", "command", "status", "message", "reason", "esn",
                                         "verdicts", "differences", "file"});
  if (const Json* listed = JsonMember(record, "difference_list")) {
    selected["difference_list"] = *listed;
  }
  return selected;
}

Json LogRecord(const Json& record, const std::string& time) {
  Json members = Json::object();
  members["time"] = time;
  const Json rest = SelectMembers(record, {"device", "by_id", "command", "files", "status",
                                           "message", "reason", "esn", "verdicts", "differences"});
  for (const auto& [name, member] : rest.items()) members[name] = member;
  return members;
}

}  // namespace type7402
