#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace type7402 {

struct LogQuery {
  std::string esn;                    // digits only; empty: every telephone
  std::optional<std::int64_t> since;  // seconds since 1970; none: from the start
  bool json = false;
  std::string filters;  // the --esn and --since options as --name=VALUE, for the message
  // When refused: the one line for stderr; empty otherwise.
  std::string refusal;
};

// Reads the parameters after "log": --esn=N (the ESN with or without its
// slashes), --since=DATE (YYYY-MM-DD, local midnight, or an RFC 3339 time),
// --json.
LogQuery ParseLogQuery(std::span<const std::string> parameters);

struct LogListing {
  std::string out;
  std::string err;
  int status = 0;
};

// The operations of the service log `content` that the query selects: a
// table (time, device, command, status, ESN, result), or with --json the
// lines themselves. A line that is not one of the log's objects is skipped
// and counted on stderr; when no operation is listed, stderr says so (the
// status stays 0). A compare's result names its files.
LogListing ListServiceLog(const std::string& content, const LogQuery& query);

// type7402 log: the service log of this user, listed; status 0, 2 for a
// refused command line or a log that cannot be read.
int RunLogCommand(std::span<const std::string> parameters);

}  // namespace type7402
