#include "shell/service_log/log_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/base/option_parser.h"
#include "platform/base/outside_text.h"
#include "platform/base/utf8.h"
#include "platform/files/regular_file.h"
#include "platform/process/standard_output.h"
#include "platform/time/wall_clock.h"
#include "shell/service_log/json_value.h"
#include "shell/service_log/service_log.h"

namespace type7402 {
namespace {

constexpr int kListed = 0;
constexpr int kRefused = 2;

std::string Digits(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

// A DATE or an RFC 3339 time as seconds since 1970.
std::optional<std::int64_t> SinceTime(std::string_view text) {
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    const std::string digits = Digits(text);
    if (digits.size() != 8) return std::nullopt;
    const int year = std::stoi(digits.substr(0, 4));
    const int month = std::stoi(digits.substr(4, 2));
    const int day = std::stoi(digits.substr(6, 2));
    if (!CalendarDate(year, month, day).ok()) return std::nullopt;
    return LocalMidnight(static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
                         static_cast<std::uint8_t>(day));
  }
  return ParseRfc3339(text);
}

// Text from the log made safe for a terminal: control characters (C0, DEL,
// C1) become "?". The text is well-formed UTF-8, as the reader gives it.
std::string Printable(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const Utf8Character decoded = DecodeUtf8(text);
    const char32_t c = decoded.character;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out += '?';
    } else {
      out += text.substr(0, decoded.length);
    }
    text.remove_prefix(decoded.length);
  }
  return out;
}

std::string TextOf(const Json* value) {
  if (value == nullptr) return {};
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
  return {};
}

// What the operation came to, in a few words.
std::string ResultOf(const Json& record) {
  std::string message = TextOf(JsonMember(record, "message"));
  if (!message.empty()) {
    const std::string reason = TextOf(JsonMember(record, "reason"));
    return reason.empty() ? message : message + " (" + reason + ")";
  }
  std::string files;
  if (const Json* given = JsonMember(record, "files"); given != nullptr && given->is_array()) {
    for (const Json& file : *given) files += " " + TextOf(&file);
  }
  if (const Json* count = JsonMember(record, "differences");
      count != nullptr && count->is_number_integer()) {
    const auto n = count->get<std::int64_t>();
    if (n == 0) return "match" + (files.empty() ? files : " with" + files);
    return std::to_string(n) + (n == 1 ? " byte differs" : " bytes differ") +
           (files.empty() ? files : " from" + files);
  }
  return "done" + files;
}

std::string Table(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line += std::string(widths[i] - row[i].size() + 2, ' ');
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace

LogQuery ParseLogQuery(std::span<const std::string> parameters) {
  static constexpr std::string_view kDate = "a date, YYYY-MM-DD or RFC 3339";
  static constexpr OptionSpec kLogOptions[] = {WithValue("--esn", "the ESN's digits"),
                                               WithValue("--since", kDate), Flag("--json")};
  LogQuery query;
  const auto refuse = [&query](std::string_view message) {
    query.refusal = RefusalLine("type7402", message);
    return query;
  };
  const ParsedOptions parsed = ParseOptionList(parameters, kLogOptions);
  if (!parsed.Read()) return refuse(parsed.refusal + (parsed.unknownOption ? " for log" : ""));
  if (!parsed.operands.empty()) return refuse("log does not take " + parsed.operands.front());
  for (const GivenOption& given : parsed.options) {
    if (given.name != "--json") {
      query.filters +=
          (query.filters.empty() ? "" : " ") + std::string(given.name) + "=" + given.value;
    }
    if (given.name == "--esn") {
      query.esn = Digits(given.value);
      if (query.esn.empty()) return refuse("--esn needs the ESN's digits");
    } else if (given.name == "--since") {
      query.since = SinceTime(given.value);
      if (!query.since) return refuse("--since needs " + std::string(kDate));
    } else if (given.name == "--json") {
      query.json = true;
    }
  }
  return query;
}

LogListing ListServiceLog(const std::string& content, const LogQuery& query) {
  LogListing listing;
  std::vector<std::vector<std::string>> rows = {
      {"time", "device", "command", "status", "esn", "result"}};
  std::size_t unread = 0;
  std::size_t listed = 0;
  for (std::size_t start = 0; start < content.size();) {
    const std::size_t end = std::min(content.find('\n', start), content.size());
    const std::string_view line = std::string_view(content).substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const std::optional<Json> record = ParseJson(line);
    const std::optional<std::int64_t> time =
        record ? ParseRfc3339(TextOf(JsonMember(*record, "time"))) : std::nullopt;
    if (!record || !time) {
      ++unread;
      continue;
    }
    if (query.since && *time < *query.since) continue;
    if (!query.esn.empty() && Digits(TextOf(JsonMember(*record, "esn"))) != query.esn) continue;
    ++listed;
    if (query.json) {
      listing.out += JsonLine(*record) + "\n";
      continue;
    }
    rows.push_back(
        {TextOf(JsonMember(*record, "time")), Printable(TextOf(JsonMember(*record, "device"))),
         Printable(TextOf(JsonMember(*record, "command"))), TextOf(JsonMember(*record, "status")),
         TextOf(JsonMember(*record, "esn")), Printable(ResultOf(*record))});
  }
  if (!query.json && rows.size() > 1) listing.out = Table(rows);
  if (unread != 0) {
    listing.err = "type7402: service log: " + std::to_string(unread) +
                  (unread == 1 ? " line is" : " lines are") + " not an operation's record\n";
  }
  if (listed == 0) {
    listing.err += "type7402: service log: " +
                   (query.filters.empty() ? std::string("no operation recorded yet")
                                          : "no operation matches " + Printable(query.filters)) +
                   "\n";
  }
  return listing;
}

int RunLogCommand(std::span<const std::string> parameters) {
  const LogQuery query = ParseLogQuery(parameters);
  if (!query.refusal.empty()) {
    WriteStandardError(Escaped(query.refusal) + "\n");
    return kRefused;
  }
  const std::string path = ServiceLogPath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  const WholeFile file = ReadWholeFile(path);
  if (!file.failure.Ok()) {
    // No log yet is an empty one.
    if (file.failure.error == ENOENT && !file.failure.refused) {
      WriteStandardError(ListServiceLog({}, query).err);
      return kListed;
    }
    WriteStandardError("type7402: service log: " + Escaped(path) + ": " + file.failure.Reason() +
                       "\n");
    return kRefused;
  }
  const LogListing listing = ListServiceLog(file.content, query);
  // The table shows devices and files as they were recorded; the JSON
  // lines escape their own control characters.
  WriteStandardOutput(query.json ? listing.out : EscapedLines(listing.out));
  WriteStandardError(listing.err);
  return listing.status;
}

}  // namespace type7402
