#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace type7402 {

// Every failure the technician must see is a small code; 0 is no error. The
// result codes of the block protocol and of the file routines are these codes.
using MessageCode = std::uint8_t;

inline constexpr MessageCode kMessageNone = 0;
inline constexpr MessageCode kMessageNoResponse = 1;
inline constexpr MessageCode kMessageWrongTelephone = 2;
inline constexpr MessageCode kMessageUnexpectedResponse = 3;
inline constexpr MessageCode kMessageReceiveError = 4;
inline constexpr MessageCode kMessageTransmitError = 5;
inline constexpr MessageCode kMessageWriteDataError = 6;
inline constexpr MessageCode kMessageNoSerialNumber = 7;
inline constexpr MessageCode kMessageNoConfigFile = 13;
inline constexpr MessageCode kMessageConfigVersion = 14;
inline constexpr MessageCode kMessageSaveOpenFailed = 15;
inline constexpr MessageCode kMessageSaveWriteFailed = 16;
inline constexpr MessageCode kMessageSaveCloseFailed = 17;
inline constexpr MessageCode kMessageLoadOpenFailed = 18;
inline constexpr MessageCode kMessageLoadReadFailed = 19;
inline constexpr MessageCode kMessageLoadCloseFailed = 20;
inline constexpr MessageCode kMessageLoadFileError = 21;
inline constexpr MessageCode kMessageNoShortNumbers = 22;
inline constexpr MessageCode kMessageNoTextsFile = 23;
inline constexpr MessageCode kMessageTextsVersion = 24;
inline constexpr MessageCode kMessagePortOpenFailed = 25;
inline constexpr MessageCode kMessageCountryDataErrors = 30;
inline constexpr MessageCode kMessageFileChecksum = 31;

// The lines the error box shows for a code, one per box line; none for a
// code the table does not hold.
std::span<const std::string_view> MessageLines(MessageCode code);

}  // namespace type7402
