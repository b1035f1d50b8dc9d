#include "phone/phone_operations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "phone/service_app.h"
#include "platform/services.h"
#include "ui/input_device.h"

namespace type7402 {
namespace {

// The telephone these operations accept (answer byte 0x0B); the short
// numbers also work with the earlier type 5 (answer byte 0x07).
constexpr std::uint8_t kServicePhoneType = 6;
constexpr std::uint8_t kEarlierPhoneType = 5;

// Block parameters of the areas.
constexpr std::uint16_t kCustomerMaxFrame = 196;
constexpr std::uint16_t kCountryMaxFrame = 138;
constexpr std::uint16_t kTextsMaxFrame = 196;
// The telephone sends every Country record as two frames.
constexpr std::uint8_t kFramesPerCountryRecord = 2;

// The ESN dialogue, in decimal as the telephone knows it.
constexpr std::uint8_t kEsnOpen = 203;
constexpr std::uint8_t kEsnSelect = 199;
constexpr std::uint8_t kEsnReady = 7;
constexpr std::uint8_t kEsnLeave = 204;
constexpr std::uint8_t kEsnAddressHigh = 47;
constexpr std::uint8_t kEsnAddressLow = 160;
constexpr std::uint8_t kEsnNextDigit = 229;
constexpr std::uint8_t kEsnClose = 0;
constexpr std::uint16_t kEsnWaitTicks = 9;
constexpr int kEsnMoreDigits = 10;

constexpr std::string_view kLineEnd = "\r\n";

using CountryScratch = std::array<std::uint8_t, kCountryDataSize>;

TransferResult ReadArea(PhoneLink& link, std::span<std::uint8_t> destination, bool nibbleMode,
                        std::uint8_t blockId) {
  return link.ReadBlock(ReadRequest{blockId, nibbleMode, destination});
}

MessageCode WriteArea(PhoneLink& link, std::span<const std::uint8_t> source, bool nibbleMode,
                      std::uint16_t maxFrame, std::uint8_t blockId) {
  return link.WriteBlock(WriteRequest{blockId, nibbleMode, maxFrame, source}).code;
}

// Reads Country Data into `scratch`; `records` tells how many arrived. A
// receive error also when there are more records than slots, when the bytes
// are not whole records (a cut record would be placed with zeros for what is
// missing), or when a record names a slot that does not exist.
MessageCode ReadCountryData(PhoneLink& link, CountryScratch& scratch, std::size_t& records) {
  const TransferResult read = ReadArea(link, scratch, true, kAreaCountryData);
  records = read.frames / kFramesPerCountryRecord;
  if (read.code != kMessageNone) return read.code;
  if (records > kCountryRecordCount || read.bytes != records * kCountryRecordSize) {
    return kMessageReceiveError;
  }
  for (std::size_t i = 0; i < records; ++i) {
    if (scratch[i * kCountryRecordSize] >= kCountryRecordCount) return kMessageReceiveError;
  }
  return kMessageNone;
}

// The received record that last named `slot`, or null.
const std::uint8_t* ReceivedRecord(const CountryScratch& scratch, std::size_t records,
                                   std::size_t slot) {
  const std::uint8_t* found = nullptr;
  for (std::size_t i = 0; i < records; ++i) {
    const std::uint8_t* record = scratch.data() + i * kCountryRecordSize;
    if (record[0] == slot) found = record;
  }
  return found;
}

void ShowAndWait() {
  InputDevice& input = Input();
  input.ShowPointer();
  WaitAnyKey();
  input.HidePointer();
}

}  // namespace

MessageCode StartExchange(PhoneLink& link, bool acceptTypeFive) {
  if (!link.EnterTestMode()) return kMessageNoResponse;
  const std::uint8_t type = link.GetPhoneType();
  if (type != kServicePhoneType && !(acceptTypeFive && type == kEarlierPhoneType)) {
    link.EndExchange();
    return kMessageWrongTelephone;
  }
  return kMessageNone;
}

void WriteCaption(std::string_view caption) {
  VideoMemory& video = *Platform().video;
  // Column 9 is the first one after the eight characters of "Reading " or "Writing ".
  video.GotoXY(9, 1);
  video.Write(caption);
  // Clears what a longer caption left behind: "Country Data" written over "Customer Data" would
  // otherwise end in a stray "a".
  video.ClrEol();
  video.GotoXY(16, 4);
}

void ServiceApp::ReadPhone(AreaSet areas) {
  dialogs.OpenReadingBox();
  CustomerData customer{};
  CountryScratch country{};
  std::size_t records = 0;

  MessageCode code = StartExchange(link, false);
  if (code == kMessageNone) {
    if (areas.Contains(kAreaCustomerData)) {
      WriteCaption("Customer Data");
      const TransferResult read = ReadArea(link, customer, true, kAreaCustomerData);
      code = read.code;
      // A short block would leave zeros in place of the telephone's data.
      if (code == kMessageNone && read.bytes < kCustomerDataSize) code = kMessageReceiveError;
    }
    if (code == kMessageNone && areas.Contains(kAreaCountryData)) {
      WriteCaption("Country Data");
      code = ReadCountryData(link, country, records);
    }
    link.EndExchange();
  }

  if (code == kMessageNone) {
    if (areas.Contains(kAreaCustomerData)) memory.customerData = customer;
    if (areas.Contains(kAreaCountryData) && records > 0) {
      memory.ResetCountryData();
      for (std::size_t i = 0; i < records; ++i) {
        const auto record = std::span(country).subspan(i * kCountryRecordSize, kCountryRecordSize);
        std::ranges::copy(record.subspan(1), memory.countryData[record[0]].begin() + 1);
      }
    }
  } else {
    dialogs.ShowError(code);
  }
  dialogs.CloseReadingBox();
}

void ServiceApp::ProgramPhone(AreaSet areas) {
  if (!Confirm("Program mobile telephone!")) return;

  dialogs.OpenWritingBox();
  MessageCode code = StartExchange(link, false);
  if (code == kMessageNone) {
    if (areas.Contains(kAreaCustomerData)) {
      WriteCaption("Customer Data");
      code = WriteArea(link, memory.customerData, true, kCustomerMaxFrame, kAreaCustomerData);
    }
    if (code == kMessageNone && areas.Contains(kAreaCountryData)) {
      WriteCaption("Country Data");
      for (std::size_t r = 0; r < kCountryRecordCount && code == kMessageNone; ++r) {
        if (!memory.CountryRecordUsed(r)) continue;
        code = WriteArea(link, memory.countryData[r], true, kCountryMaxFrame, kAreaCountryData);
      }
    }
    if (code == kMessageNone && areas.Contains(kAreaAlternativeTexts)) {
      WriteCaption("Alternative Texts");
      code = WriteArea(link, memory.alternativeTexts, false, kTextsMaxFrame, kAreaAlternativeTexts);
    }
    link.EndExchange();
  }
  if (code != kMessageNone) dialogs.ShowError(code);
  dialogs.CloseWritingBox();
}

void ServiceApp::ComparePhone(AreaSet areas) {
  dialogs.OpenComparingBox();
  CustomerData customer{};
  CountryScratch country{};
  AlternativeTexts texts{};
  texts.fill(kPhoneBlank);
  std::size_t records = 0;
  std::size_t customerBytes = 0;
  std::size_t textBytes = 0;

  MessageCode code = StartExchange(link, false);
  if (code != kMessageNone) {
    dialogs.ShowError(code);
    dialogs.CloseComparingBox();
    return;
  }
  if (areas.Contains(kAreaCustomerData)) {
    const TransferResult read = ReadArea(link, customer, true, kAreaCustomerData);
    code = read.code;
    customerBytes = read.bytes;
  }
  if (code == kMessageNone && areas.Contains(kAreaCountryData)) {
    code = ReadCountryData(link, country, records);
  }
  if (code == kMessageNone && areas.Contains(kAreaAlternativeTexts)) {
    const TransferResult read = ReadArea(link, texts, false, kAreaAlternativeTexts);
    code = read.code;
    textBytes = read.bytes;
  }

  if (code == kMessageNone) {
    VideoMemory& video = *Platform().video;
    for (int i = 0; i < 5; ++i) video.Write(kLineEnd);
    video.GotoXY(1, 1);
    if (areas.Contains(kAreaCustomerData)) {
      // An area the telephone sent only part of does not match.
      const bool match = customerBytes == kCustomerDataSize && customer == memory.customerData;
      video.Write(match ? "Customer Data match" : "Customer Data failed");
      video.Write(kLineEnd);
    }
    if (areas.Contains(kAreaCountryData)) {
      // Each used record against the received record that names its slot.
      bool match = records > 0;
      for (std::size_t r = 0; r < kCountryRecordCount && match; ++r) {
        if (!memory.CountryRecordUsed(r)) continue;
        const std::uint8_t* received = ReceivedRecord(country, records, r);
        match = received != nullptr && std::equal(memory.countryData[r].begin() + 1,
                                                  memory.countryData[r].end(), received + 1);
      }
      video.Write(match ? "Country Data match" : "Country Data failed");
      video.Write(kLineEnd);
    }
    if (areas.Contains(kAreaAlternativeTexts)) {
      const bool match = textBytes == kAlternativeTextsSize && texts == memory.alternativeTexts;
      video.Write(match ? "Alter. Texts match" : "Alter. Texts failed");
      video.Write(kLineEnd);
    }
    video.GotoXY(1, 5);
    video.Write("Press Any Key ... ");
  }
  link.EndExchange();

  if (code == kMessageNone) {
    ShowAndWait();
  } else {
    dialogs.ShowError(code);
  }
  dialogs.CloseComparingBox();
}

void ServiceApp::ShowEsn() {
  dialogs.OpenReadingBox();
  MessageCode code = StartExchange(link, false);
  if (code == kMessageNone) {
    WriteCaption("Electrical Snr.");
    // A missing answer is remembered but the dialogue goes on, so the
    // telephone always sees the whole sequence.
    bool answered = true;
    link.SendByte(kEsnOpen);
    link.SendByte(kEsnSelect);
    answered = link.WaitForByte(kEsnWaitTicks, kEsnReady) && answered;
    link.SendByte(kEsnSelect);
    answered = link.WaitForByte(kEsnWaitTicks, kEsnReady) && answered;
    link.SendByte(kEsnLeave);
    while (link.PollDisplay()) {
    }
    std::string esn;
    std::uint8_t digit = 0;
    link.SendByte(kEsnAddressHigh);
    link.SendByte(kEsnAddressLow);
    if (link.ReceiveWithTimeout(kEsnWaitTicks, digit)) {
      esn.push_back(static_cast<char>(digit + '0'));
    } else {
      answered = false;
    }
    for (int i = 0; i < kEsnMoreDigits && answered; ++i) {
      link.SendByte(kEsnNextDigit);
      if (link.ReceiveWithTimeout(kEsnWaitTicks, digit)) {
        esn.push_back(static_cast<char>(digit + '0'));
      } else {
        answered = false;
      }
    }
    link.SendByte(kEsnClose);
    link.SendByte(kEsnClose);
    link.EndExchange();

    if (answered) {
      VideoMemory& video = *Platform().video;
      video.Write(kLineEnd);
      video.Write("The ESN in the telephone is");
      video.Write(kLineEnd);
      video.Write("Dec. : " + esn.substr(0, 2) + "/" + esn.substr(2, 2) + "/" + esn.substr(4, 2) +
                  "/" + esn.substr(6, 5));
      video.Write(kLineEnd);
      video.Write("Hex. : Not readable");
      video.Write(kLineEnd);
      video.Write("Press Any Key ... ");
      ShowAndWait();
    } else {
      code = kMessageReceiveError;
    }
  }
  if (code != kMessageNone) dialogs.ShowError(code);
  dialogs.CloseReadingBox();
}

void ServiceApp::ShowAbout() {
  static constexpr std::array<std::string_view, 9> kLines = {
      " Service Program ETACS Products for ", "                                    ",
      "      ETACS Pocket Type 7402        ", "                                    ",
      "      with Alternative Texts        ", "                                    ",
      "   For authorised service staff:    ", "   read, program, compare, save.    ",
      "          Press Any Key ... ",
  };
  dialogs.OpenAboutBox(" ABOUT ");
  VideoMemory& video = *Platform().video;
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    video.Write(kLines[i]);
    if (i + 1 < kLines.size()) video.Write(kLineEnd);
  }
  ShowAndWait();
  dialogs.CloseAboutBox();
}

}  // namespace type7402
