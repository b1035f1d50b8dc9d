#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "phone/operations/operation_core.h"
#include "phone/operations/operation_record.h"
#include "shell/service_log/json_value.h"

namespace type7402 {

// What came of one telephone operation on one port: what --json prints and
// the service log records.
struct PortOutcome {
  std::string device;
  std::string byId;     // the by-id link of the device, empty without one
  std::string command;  // "read", "compare", ...
  std::vector<std::string> files;
  int status = 0;
  std::string message;                      // the failure in words, empty when it succeeded
  std::string reason;                       // the system's reason behind it, empty when none
  std::string esn;                          // "82/61/03/45729" when this exchange read it
  std::optional<CompareVerdicts> verdicts;  // compare, once every area was read
  bool listDifferences = false;             // compare --list: every differing byte too
  std::string file;                         // the FILE read or export wrote
};

// A full-screen operation as a port's outcome: its status as the command
// of that name would have given it, and its message in the error box's
// words.
PortOutcome OutcomeOf(const OperationRecord& record, std::string byId);

// Every member, null where the outcome has nothing: device, by_id,
// command, files, status, message, reason, esn, verdicts (per area true
// for a match), differences (the count of differing bytes), file; with
// listDifferences and verdicts also difference_list, one object a differing
// byte: area, record (the Country record, 1 to 8, or null), byte, memory,
// telephone (null where the telephone sent nothing).
Json OutcomeRecord(const PortOutcome& outcome);

// The members of `record` named, in that order; a missing one is null.
Json SelectMembers(const Json& record, std::initializer_list<std::string_view> names);

// What --json prints of a port: difference_list only where the record has it.
Json ScriptRecord(const Json& record);
// What the service log records of an operation, after its time.
Json LogRecord(const Json& record, const std::string& time);

}  // namespace type7402
