#pragma once

#include <memory>
#include <string>

#include "phone/operations/operation_record.h"
#include "platform/files/append_only_file.h"
#include "platform/time/wall_clock.h"
#include "shell/service_log/json_value.h"

namespace type7402 {

// $XDG_STATE_HOME/type7402/service.log, or ~/.local/state/type7402/service.log
// when XDG_STATE_HOME is unset, empty or not absolute; empty when neither
// names a directory.
std::string ServiceLogPath(const char* xdgStateHome, const char* home);

// The record of every telephone operation: one JSON object per line, each
// line appended whole. The file is opened at the first record; a log that
// cannot be written never changes what the operation gives.
class ServiceLog {
 public:
  // An empty path records nothing (the log is off).
  explicit ServiceLog(std::string givenPath) : path(std::move(givenPath)) {}

  // Appends `record` (an outcome's members) after its time. The reason it
  // could not, the first time only ("type7402: service log: PATH: ..."), so
  // that it is said once; empty otherwise. A record that could not be
  // written leaves nothing of itself in the file.
  std::string Record(const Json& record, const LocalTime& time);

  const std::string& Path() const { return path; }

 private:
  std::string path;
  std::unique_ptr<AppendOnlyFile> file;
  bool failed = false;
};

// The full-screen program's operations into the service log, stamped from
// `calendar`. A log that cannot be written is kept to be said once, after
// the screen is gone.
class ServiceLogRecorder final : public OperationRecorder {
 public:
  ServiceLogRecorder(std::string path, Calendar& givenCalendar)
      : log(std::move(path)), calendar(givenCalendar) {}
  void Record(const OperationRecord& record) override;
  const std::string& Failure() const { return failure; }

 private:
  ServiceLog log;
  Calendar& calendar;
  std::string failure;
};

}  // namespace type7402
