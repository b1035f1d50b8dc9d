#include "ui/message_table.h"

#include <array>

namespace type7402 {

namespace {

struct Message {
  MessageCode code;
  std::array<std::string_view, 3> lines;
  std::size_t lineCount;
};

// The lines of the error box; the longest fill its 28 columns exactly.
constexpr Message kMessages[] = {
    {kMessageNoResponse, {"No response from mobile", "telephone."}, 2},
    {kMessageWrongTelephone,
     {"This program does not work", "with the connected mobile", "telephone."},
     3},
    {kMessageUnexpectedResponse, {"The mobile telephone did", "not respond as expected."}, 2},
    {kMessageReceiveError, {"Receive error."}, 1},
    {kMessageTransmitError, {"Transmit error."}, 1},
    {kMessageWriteDataError, {"Error in write data."}, 1},
    {kMessageNoSerialNumber, {"Unable to read Electrical", "Serial Number"}, 2},
    {kMessageNoConfigFile, {"Config file not available."}, 1},
    {kMessageConfigVersion, {"Incorrect version of", "configuration file."}, 2},
    {kMessageSaveOpenFailed, {"Unable to open SAVE file."}, 1},
    {kMessageSaveWriteFailed, {"Write to SAVE file failed."}, 1},
    {kMessageSaveCloseFailed, {"Closing of SAVE file failed."}, 1},
    {kMessageLoadOpenFailed, {"Unable to open LOAD file."}, 1},
    {kMessageLoadReadFailed, {"Read from LOAD file failed."}, 1},
    {kMessageLoadCloseFailed, {"Closing of LOAD file failed."}, 1},
    {kMessageLoadFileError, {"Error in LOAD file."}, 1},
    {kMessageNoShortNumbers, {"No shortnumbers found in", "the file."}, 2},
    {kMessageNoTextsFile, {"Alternative texts file", "not available."}, 2},
    {kMessageTextsVersion, {"Incorrect version of", "Alternative texts file."}, 2},
    {kMessagePortOpenFailed, {"Unable to open Comport."}, 1},
    {kMessageCountryDataErrors,
     {"Errors detected in the", "telephone's country", "data areas."},
     3},
    {kMessageFileChecksum, {"Checksum error in file."}, 1},
};

}  // namespace

std::span<const std::string_view> MessageLines(MessageCode code) {
  for (const Message& message : kMessages) {
    if (message.code == code) return std::span(message.lines).first(message.lineCount);
  }
  return {};
}

}  // namespace type7402
