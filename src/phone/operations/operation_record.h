#pragma once

#include <optional>
#include <string>
#include <vector>

#include "phone/operations/operation_core.h"

namespace type7402 {

// One telephone operation as the full-screen program ran it, for the
// service log: what was asked, on which device, and what came of it.
struct OperationRecord {
  std::string device;
  std::string command;  // "read", "program", "compare", "esn", "export", "import", "clear"
  std::vector<std::string> files;
  MessageCode code = MessageCode::kNone;
  std::string reason;                       // why it failed, whole, as the status line gives it
  std::string esn;                          // as the box shows it, when read
  std::optional<CompareVerdicts> verdicts;  // compare, once every area was read
};

inline OperationRecord Operation(std::string command, MessageCode code,
                                 std::vector<std::string> files = {}) {
  OperationRecord record;
  record.command = std::move(command);
  record.code = code;
  record.files = std::move(files);
  return record;
}

// Told of every telephone operation once it is over.
class OperationRecorder {
 public:
  virtual ~OperationRecorder() = default;
  virtual void Record(const OperationRecord& record) = 0;
};

}  // namespace type7402
