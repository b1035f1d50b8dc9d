#include "messages/message_code.h"

#include <array>
#include <cstddef>

namespace type7402 {

namespace {

struct Message {
  std::array<std::string_view, 3> lines{};
  std::size_t lineCount = 0;
};

constexpr std::size_t Index(MessageCode code) { return static_cast<std::size_t>(code); }

// Codes up to the last one with lines.
constexpr std::size_t kTableSize = Index(MessageCode::kFileChecksum) + 1;

// The lines of the error box by code; the longest fill its 28 columns
// exactly. Numbers between the codes have no lines.
constexpr std::array<Message, kTableSize> kMessages = [] {
  std::array<Message, kTableSize> table{};
  const auto set = [&table](MessageCode code, Message message) { table[Index(code)] = message; };
  set(MessageCode::kNoResponse, {{"No response from mobile", "telephone."}, 2});
  set(MessageCode::kWrongTelephone,
      {{"This program does not work", "with the connected mobile", "telephone."}, 3});
  set(MessageCode::kUnexpectedResponse,
      {{"The mobile telephone did", "not respond as expected."}, 2});
  set(MessageCode::kReceiveError, {{"Receive error."}, 1});
  set(MessageCode::kTransmitError, {{"Transmit error."}, 1});
  set(MessageCode::kWriteDataError, {{"Error in write data."}, 1});
  set(MessageCode::kNoSerialNumber, {{"Unable to read Electrical", "Serial Number"}, 2});
  set(MessageCode::kNoConfigFile, {{"Config file not available."}, 1});
  set(MessageCode::kConfigVersion, {{"Incorrect version of", "configuration file."}, 2});
  set(MessageCode::kSaveOpenFailed, {{"Unable to open SAVE file."}, 1});
  set(MessageCode::kSaveWriteFailed, {{"Write to SAVE file failed."}, 1});
  set(MessageCode::kSaveCloseFailed, {{"Closing of SAVE file failed."}, 1});
  set(MessageCode::kLoadOpenFailed, {{"Unable to open LOAD file."}, 1});
  set(MessageCode::kLoadReadFailed, {{"Read from LOAD file failed."}, 1});
  set(MessageCode::kLoadCloseFailed, {{"Closing of LOAD file failed."}, 1});
  set(MessageCode::kLoadFileError, {{"Error in LOAD file."}, 1});
  set(MessageCode::kNoShortNumbers, {{"No shortnumbers found in", "the file."}, 2});
  set(MessageCode::kNoTextsFile, {{"Alternative texts file", "not available."}, 2});
  set(MessageCode::kTextsVersion, {{"Incorrect version of", "Alternative texts file."}, 2});
  set(MessageCode::kPortOpenFailed, {{"Unable to open Comport."}, 1});
  set(MessageCode::kCountryDataErrors,
      {{"Errors detected in the", "telephone's country", "data areas."}, 3});
  set(MessageCode::kFileChecksum, {{"Checksum error in file."}, 1});
  return table;
}();

static_assert(kMessages.size() == kTableSize, "one entry for every code up to the last");
static_assert(kMessages[Index(MessageCode::kFileChecksum)].lineCount == 1,
              "the last code has its lines");

}  // namespace

std::span<const std::string_view> MessageLines(MessageCode code) {
  if (Index(code) >= kMessages.size()) return {};
  const Message& message = kMessages[Index(code)];
  return std::span(message.lines).first(message.lineCount);
}

std::string MessageText(MessageCode code) {
  std::string joined;
  for (std::string_view line : MessageLines(code)) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (line.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += line;
  }
  return joined;
}

}  // namespace type7402
