#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace type7402 {

// Every failure the technician must see is a small code; kNone is no error.
// The link's transfer results and the file routines map onto these codes.
enum class MessageCode : std::uint8_t {
  kNone = 0,
  kNoResponse = 1,
  kWrongTelephone = 2,
  kUnexpectedResponse = 3,
  kReceiveError = 4,
  kTransmitError = 5,
  kWriteDataError = 6,
  kNoSerialNumber = 7,
  kNoConfigFile = 13,
  kConfigVersion = 14,
  kSaveOpenFailed = 15,
  kSaveWriteFailed = 16,
  kSaveCloseFailed = 17,
  kLoadOpenFailed = 18,
  kLoadReadFailed = 19,
  kLoadCloseFailed = 20,
  kLoadFileError = 21,
  kNoShortNumbers = 22,
  kNoTextsFile = 23,
  kTextsVersion = 24,
  kPortOpenFailed = 25,
  kCountryDataErrors = 30,
  kFileChecksum = 31,
  // A file routine given an empty name: the box shows no lines.
  kEmptyFileName = 99,
};

// The lines the error box shows for a code, one per box line; none for a
// code without a message.
std::span<const std::string_view> MessageLines(MessageCode code);

// The code's lines as one line of text, joined by single blanks, for the
// status line and the messages on standard error; empty for a code without
// lines.
std::string MessageText(MessageCode code);

}  // namespace type7402
