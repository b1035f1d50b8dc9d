#include "shell/service_log/service_log.h"

#include <utility>

#include "platform/serial/serial_by_id.h"
#include "shell/service_log/port_outcome.h"

namespace type7402 {

std::string ServiceLogPath(const char* xdgStateHome, const char* home) {
  if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
    return std::string(xdgStateHome) + "/type7402/service.log";
  }
  if (home != nullptr && home[0] == '/') {
    return std::string(home) + "/.local/state/type7402/service.log";
  }
  return {};
}

std::string ServiceLog::Record(const Json& record, const LocalTime& time) {
  if (path.empty()) return {};
  CallResult failure;
  if (file == nullptr) file = AppendOnlyFile::Open(path, failure);
  if (file != nullptr) failure = file->AppendLine(JsonLine(LogRecord(record, Rfc3339(time))));
  // Each record is tried (a disk may have room again); a failure is said
  // the first time only.
  if (failure.Ok() || std::exchange(failed, true)) return {};
  return "type7402: service log: " + failure.Text();
}

void ServiceLogRecorder::Record(const OperationRecord& record) {
  const PortOutcome outcome = OutcomeOf(record, ByIdLinkOf(SystemRoots{}, record.device));
  const std::string reason = log.Record(OutcomeRecord(outcome), calendar.Moment());
  if (failure.empty()) failure = reason;
}

}  // namespace type7402
