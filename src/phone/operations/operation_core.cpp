/*
 * Carries out whole exchanges with the telephone: reading, programming, comparing, asking for the
 * serial number and moving short numbers. Each public operation runs an inner function through
 * Explained, which words a failure that has no reason yet. The inner functions share one path:
 * StartExchange enters test mode and checks the type, the chosen areas travel in a fixed order
 * until one fails, and EndExchange closes the dialogue. What a read brings stays in local buffers
 * until the exchange has ended well, so a failed read leaves the caller's image as it was.
 */
#include "phone/operations/operation_core.h"

#include <algorithm>
#include <array>
#include <span>

#include "link/protocol/phone_link.h"
#include "phone/operations/difference_list.h"
#include "phone/operations/failure_tap.h"
#include "platform/base/remote_port_url.h"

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
constexpr std::uint8_t kShortNumbersBlock = 0;
constexpr std::uint16_t kShortNumberMaxFrame = 44;
// The telephone sends every Country record as two frames.
constexpr std::uint8_t kFramesPerCountryRecord = 2;

// The most a read can bring: frames, and data bytes as they travel.
struct ReadLimit {
  std::uint16_t frames;
  std::uint32_t lineData;
};
// Nibble mode puts two bytes on the line for each stored one, hence the factor 2 here and for
// Country Data. Alternative Texts are read without it and count once.
constexpr ReadLimit kCustomerLimit{1, 2 * kCustomerDataSize};
constexpr ReadLimit kCountryLimit{kFramesPerCountryRecord * kCountryRecordCount,
                                  2 * kCountryDataSize};
constexpr ReadLimit kTextsLimit{4, kAlternativeTextsSize};
// A record carries at most 32 digits, two to a byte.
constexpr std::uint32_t kMostRecordBytes = kShortNumberRecordFixed + kShortNumberDigits / 2;
constexpr std::uint32_t kMostShortNumberBytes = kShortNumberEntries * kMostRecordBytes;
constexpr ReadLimit kShortNumbersLimit{kShortNumberEntries, kMostShortNumberBytes};

using CountryScratch = std::array<std::uint8_t, kCountryDataSize>;

// One area for the observer: announced at construction, then counted frame
// by frame through the hook the transfers call.
class AreaProgress {
 public:
  AreaProgress(OperationObserver& givenObserver, OperationArea area, std::uint16_t expectedFrames,
               std::uint32_t lineBytes)
      : observer(givenObserver), toGo(lineBytes) {
    observer.AreaStarted(area, expectedFrames, lineBytes);
  }
  // The length of a read is not known beforehand, so the upper limit is announced, with the
  // overhead of each frame added to the data. A shorter read therefore ends with bytes still to
  // go.
  AreaProgress(OperationObserver& givenObserver, OperationArea area, ReadLimit limit)
      : AreaProgress(givenObserver, area, limit.frames,
                     limit.lineData + kFrameOverhead * limit.frames) {}
  AreaProgress(const AreaProgress&) = delete;
  AreaProgress& operator=(const AreaProgress&) = delete;

  // The hook captures `this`, so the progress object must outlive the transfer that calls it.
  // Copying is deleted, as a copy would count apart from the object the hook refers to.
  FrameHook Hook() {
    return [this](std::uint8_t frameLength) {
      ++frames;
      // The count is unsigned, and taking off no more than what is left keeps it from wrapping:
      // with 10 to go, a frame of 44 bytes plus overhead brings it to 0.
      toGo -= std::min(toGo, kFrameOverhead + frameLength);
      observer.FrameDone(frames, toGo);
    };
  }

 private:
  OperationObserver& observer;
  std::uint16_t frames = 0;
  std::uint32_t toGo = 0;
};

TransferResult ReadArea(PhoneLink& link, std::span<std::uint8_t> destination, bool nibbleMode,
                        std::uint8_t blockId, AreaProgress& progress) {
  return link.Protocol().ReadBlock(ReadRequest{blockId, nibbleMode, destination, progress.Hook()});
}

WriteRequest AreaWrite(std::span<const std::uint8_t> source, bool nibbleMode,
                       std::uint16_t maxFrame, std::uint8_t blockId) {
  return WriteRequest{blockId, nibbleMode, maxFrame, source, nullptr};
}

// `request` is taken by value so that the hook is set on a copy. The caller's request then never
// holds a hook to a progress object that is gone after the write.
MessageCode Write(PhoneLink& link, WriteRequest request, AreaProgress& progress) {
  request.afterFrame = progress.Hook();
  return TransferMessage(link.Protocol().WriteBlock(request).code);
}

// A single-block write with its area announced first.
MessageCode WriteArea(PhoneLink& link, OperationObserver& observer, OperationArea area,
                      const WriteRequest& request) {
  // The plan is made first because the progress object announces the area with its figures as it
  // is built. The pauses follow the announcement, so the observer already knows which area they
  // belong to.
  const WritePlan plan = PlanWrite(request, link.Protocol().DelayFactor());
  AreaProgress progress(observer, area, plan.frames, plan.lineBytes);
  observer.AreaPauses(plan.pauseMs);
  return Write(link, request, progress);
}

// Reads Country Data into `scratch`; `records` tells how many arrived. A
// receive error also when there are more records than slots, when the bytes
// are not whole records (a cut record would be placed with zeros for what is
// missing), or when a record names a slot that does not exist.
MessageCode ReadCountryData(PhoneLink& link, CountryScratch& scratch, std::size_t& records,
                            AreaProgress& progress, std::string& reason) {
  const TransferResult read = ReadArea(link, scratch, true, kAreaCountryData, progress);
  // The division drops an odd frame: 6 frames give 3 records, 5 give 2, and it is left to the byte
  // count below to tell a cut record.
  records = read.frames / kFramesPerCountryRecord;
  if (read.code != TransferCode::kDone) return TransferMessage(read.code);
  if (records > kCountryRecordCount || read.bytes != records * kCountryRecordSize) {
    // The number is one past the whole records that came: two complete and part of a third read as
    // "inside record 3".
    reason =
        "Country Data ended inside record " + std::to_string(read.bytes / kCountryRecordSize + 1);
    return MessageCode::kReceiveError;
  }
  for (std::size_t i = 0; i < records; ++i) {
    // Byte 0 of a record is its slot. Read uses it as an index into the image's Country Data, so a
    // slot that does not exist has to be refused here, before the records are used.
    const std::uint8_t slot = scratch[i * kCountryRecordSize];
    if (slot >= kCountryRecordCount) {
      reason = "Country record names slot byte " + std::to_string(slot);
      return MessageCode::kReceiveError;
    }
  }
  return MessageCode::kNone;
}

// The received record that last named `slot`, or null.
const std::uint8_t* ReceivedRecord(const CountryScratch& scratch, std::size_t records,
                                   std::size_t slot) {
  const std::uint8_t* found = nullptr;
  for (std::size_t i = 0; i < records; ++i) {
    const std::uint8_t* record = scratch.data() + i * kCountryRecordSize;
    // The search goes on after a hit so that the last record naming a slot wins. Read has the same
    // outcome, since it copies the records in order and a later one overwrites an earlier one; a
    // comparison after a read depends on the two agreeing.
    if (record[0] == slot) found = record;
  }
  return found;
}

// Each used record against the received record that names its slot; no
// record at all never matches.
bool CountryDataMatches(const MemoryImage& memory, const CountryScratch& country,
                        std::size_t records) {
  bool match = records > 0;
  for (std::size_t r = 0; r < kCountryRecordCount && match; ++r) {
    // Only slots that memory uses are checked; a record the telephone sent for another slot does
    // not spoil the match.
    if (!memory.CountryRecordUsed(r)) continue;
    const std::uint8_t* received = ReceivedRecord(country, records, r);
    // Byte 0 is left out on both sides, because ReceivedRecord already chose the record by it. A
    // used slot the telephone did not send is a mismatch.
    match = received != nullptr && std::equal(memory.countryData[r].begin() + 1,
                                              memory.countryData[r].end(), received + 1);
  }
  return match;
}

void FindDifference(const MemoryImage& memory, const CustomerData& customer,
                    std::size_t customerBytes, const CountryScratch& country, std::size_t records,
                    const AlternativeTexts& texts, std::size_t textBytes,
                    CompareVerdicts& verdicts) {
  // Comparing an optional with false holds only for a verdict that is present and failed. An area
  // that was not compared is empty and is passed over, so its unfilled buffer is never listed as
  // differences.
  if (verdicts.customerData == false) {
    AddDifferences(memory.customerData, customer, customerBytes, 0, OperationArea::kCustomerData,
                   std::nullopt, verdicts);
  }
  if (verdicts.countryData == false) {
    for (std::size_t r = 0; r < kCountryRecordCount; ++r) {
      if (!memory.CountryRecordUsed(r)) continue;
      const std::uint8_t* received = ReceivedRecord(country, records, r);
      // A missing record becomes an empty span of size 0, and AddDifferences then lists its bytes
      // from 1 on as never sent.
      const std::size_t size = received != nullptr ? kCountryRecordSize : 0;
      AddDifferences(memory.countryData[r], std::span(received, size), size, 1,
                     OperationArea::kCountryData, static_cast<std::uint8_t>(r), verdicts);
    }
  }
  if (verdicts.alternativeTexts == false) {
    AddDifferences(memory.alternativeTexts, texts, textBytes, 0, OperationArea::kAlternativeTexts,
                   std::nullopt, verdicts);
  }
}

}  // namespace

// Cuts the digits into groups of 2, 2, 2 and 5: "12345678901" becomes "12/34/56/78901". The check
// in `part` is needed because substr throws when it starts past the end; a short text leaves the
// last groups empty, so "123" gives "12/3//". Digits after the eleventh are dropped.
std::string EsnDecimal(const std::string& esn) {
  const auto part = [&esn](std::size_t from, std::size_t count) {
    return from < esn.size() ? esn.substr(from, count) : std::string();
  };
  return part(0, 2) + "/" + part(2, 2) + "/" + part(4, 2) + "/" + part(6, 5);
}

MessageCode TransferMessage(TransferCode code) {
  switch (code) {
    case TransferCode::kDone:
      return MessageCode::kNone;
    case TransferCode::kNoHandshake:
      return MessageCode::kUnexpectedResponse;
    case TransferCode::kReceiveError:
      return MessageCode::kReceiveError;
    case TransferCode::kTransmitError:
      return MessageCode::kTransmitError;
    case TransferCode::kWriteDataError:
      return MessageCode::kWriteDataError;
  }
  // Reached only by a value outside the enumeration, which counts as a failure and not as kNone.
  return MessageCode::kReceiveError;
}

// After any code but kNone the caller must return without ending the exchange: either test mode
// was not reached or the exchange has been ended here. After kNone the caller has to call
// EndExchange on every path.
MessageCode StartExchange(PhoneLink& link, bool acceptTypeFive) {
  // A device that went away answers nothing: the telephone is not to blame,
  // so neither "no response" nor "wrong telephone" is said of it.
  if (!link.Protocol().EnterTestMode()) {
    // Both a lost device and overrun display pauses give a receive error. kNoResponse is kept for
    // the remaining cases, and Explained relies on that when it sets `noByteBack`.
    return link.Port().DeviceLost() || link.Protocol().PausesOverrun() ? MessageCode::kReceiveError
                                                                       : MessageCode::kNoResponse;
  }
  const std::uint8_t type = link.Protocol().GetPhoneType();
  if (type != kServicePhoneType && !(acceptTypeFive && type == kEarlierPhoneType)) {
    // Test mode was reached, so a refused telephone still gets its exchange ended. The device is
    // checked after that, so a loss during the type query or the closing is not reported as a
    // wrong telephone.
    link.Protocol().EndExchange();
    return link.Port().DeviceLost() ? MessageCode::kReceiveError : MessageCode::kWrongTelephone;
  }
  return MessageCode::kNone;
}

std::string LostDeviceReason(std::string_view device) {
  // A remote port is named as PortShownAs gives it and called a lost connection; a local device
  // keeps its path, as in "/dev/ttyS0 went away (unplugged?)".
  if (IsRemotePort(device)) return "connection to " + PortShownAs(device) + " lost";
  return std::string(device) + " went away (unplugged?)";
}

namespace {

// Ends the exchange; one whose waits the telephone's display pauses overran
// has failed, whatever came of it before.
void EndExchange(PhoneLink& link, MessageCode& code) {
  // The call stands first in the condition so that it also runs when `code` already holds a
  // failure; with the operands swapped, a failed transfer would leave the exchange open. An
  // earlier failure keeps its own code.
  if (!link.Protocol().EndExchange() && code == MessageCode::kNone) {
    code = MessageCode::kReceiveError;
  }
}

// A read area that came whole; fewer bytes than the area holds is a receive
// error whose reason says how many came.
MessageCode WholeArea(std::string_view area, std::size_t bytes, std::size_t size,
                      std::string& reason) {
  if (bytes >= size) return MessageCode::kNone;
  reason = std::string(area) + " ended after " + std::to_string(bytes) + " of its " +
           std::to_string(size) + " bytes";
  return MessageCode::kReceiveError;
}

// The Customer Data block into `customer`; `bytes`, how many came.
MessageCode ReadCustomerArea(PhoneLink& link, OperationObserver& observer, CustomerData& customer,
                             std::size_t& bytes) {
  AreaProgress progress(observer, OperationArea::kCustomerData, kCustomerLimit);
  const TransferResult read = ReadArea(link, customer, true, kAreaCustomerData, progress);
  // The count is handed back without being judged, because the callers differ: Read refuses a
  // short area, while Compare takes it as a mismatch.
  bytes = read.bytes;
  return TransferMessage(read.code);
}

MessageCode ReadCountryArea(PhoneLink& link, OperationObserver& observer, CountryScratch& country,
                            std::size_t& records, std::string& reason) {
  AreaProgress progress(observer, OperationArea::kCountryData, kCountryLimit);
  return ReadCountryData(link, country, records, progress, reason);
}

// The telephone these operations need, as the reason for a refused type names it.
std::string NeededType(bool acceptTypeFive) { return acceptTypeFive ? "type 5 or 6" : "type 6"; }

// The Alternative Texts block (block 5, a byte per character) into `texts`;
// `bytes`, how many came.
MessageCode ReadTextsArea(PhoneLink& link, OperationObserver& observer, AlternativeTexts& texts,
                          std::size_t& bytes) {
  AreaProgress progress(observer, OperationArea::kAlternativeTexts, kTextsLimit);
  const TransferResult read = ReadArea(link, texts, false, kAreaAlternativeTexts, progress);
  bytes = read.bytes;
  return TransferMessage(read.code);
}

// Runs `operation` with the tap listening, and explains a failure the
// operation did not explain itself.
template <typename Operation>
auto Explained(PhoneLink& link, bool acceptTypeFive, Operation operation) {
  // The tap has to exist before the operation starts, since it knows only the events that arrive
  // while it listens. `operation` may return any result type with `code`, `reason` and
  // `noByteBack`.
  const FailureTap tap(link.Port());
  auto result = operation();
  // A reason the operation set itself, such as a Country record cut short, takes precedence over
  // what the tap heard.
  if (result.code == MessageCode::kNone || !result.reason.empty()) return result;
  if (result.code == MessageCode::kWrongTelephone) {
    result.reason = tap.AnsweredType()
                        ? "the telephone answered type " + std::to_string(*tap.AnsweredType()) +
                              "; this needs " + NeededType(acceptTypeFive)
                        : "no answer to the type query";
  } else {
    // This can stay empty when the tap saw no failure on the line, so callers must be ready for a
    // failing code without a reason.
    result.reason = tap.Reason();
  }
  result.noByteBack = result.code == MessageCode::kNoResponse && tap.Silent();
  return result;
}

OperationResult Read(PhoneLink& link, MemoryImage& memory, AreaSet areas,
                     OperationObserver& observer) {
  OperationResult result;
  result.code = StartExchange(link, false);
  if (result.code != MessageCode::kNone) return result;
  // Set only once the telephone has answered with an accepted type, so a result with `started`
  // false failed before any area was touched.
  result.started = true;

  CustomerData customer{};
  CountryScratch country{};
  std::size_t records = 0;
  // `code` refers to the result's own field, so each step writes straight into what is returned.
  // The tests for kNone below skip the remaining areas after the first failure.
  MessageCode& code = result.code;
  if (areas.Contains(kAreaCustomerData)) {
    std::size_t bytes = 0;
    code = ReadCustomerArea(link, observer, customer, bytes);
    // A short block would leave zeros in place of the telephone's data.
    if (code == MessageCode::kNone) {
      code = WholeArea("Customer Data", bytes, kCustomerDataSize, result.reason);
    }
  }
  if (code == MessageCode::kNone && areas.Contains(kAreaCountryData)) {
    code = ReadCountryArea(link, observer, country, records, result.reason);
  }
  AlternativeTexts texts{};
  if (code == MessageCode::kNone && areas.Contains(kAreaAlternativeTexts)) {
    std::size_t bytes = 0;
    code = ReadTextsArea(link, observer, texts, bytes);
    // Part of the texts would leave the rest blank in a whole snapshot.
    if (code == MessageCode::kNone) {
      code = WholeArea("Alternative Texts", bytes, kAlternativeTextsSize, result.reason);
    }
  }
  // The exchange is ended before the outcome is judged, so a failed area closes it too. Pauses
  // that overran turn an otherwise good read into a receive error, and the image is then left
  // alone.
  EndExchange(link, code);
  if (code != MessageCode::kNone) return result;

  if (areas.Contains(kAreaCustomerData)) memory.customerData = customer;
  if (areas.Contains(kAreaAlternativeTexts)) memory.alternativeTexts = texts;
  // When the telephone sent no Country record, the image keeps the Country Data it had. Otherwise
  // the slots are reset first, and the copy must follow, or the reset would undo it.
  if (areas.Contains(kAreaCountryData) && records > 0) {
    memory.ResetCountryData();
    for (std::size_t i = 0; i < records; ++i) {
      const auto record = std::span(country).subspan(i * kCountryRecordSize, kCountryRecordSize);
      // The record goes where its byte 0 says, not where it arrived: one starting with 3 lands in
      // slot 3 even if it came first. The slot byte itself is not copied.
      std::ranges::copy(record.subspan(1), memory.countryData[record[0]].begin() + 1);
    }
  }
  return result;
}

OperationResult Program(PhoneLink& link, const MemoryImage& memory, AreaSet areas,
                        OperationObserver& observer) {
  OperationResult result;
  result.code = StartExchange(link, false);
  if (result.code != MessageCode::kNone) return result;
  result.started = true;

  const std::uint8_t delayFactor = link.Protocol().DelayFactor();
  const WriteRequest customer =
      AreaWrite(memory.customerData, true, kCustomerMaxFrame, kAreaCustomerData);
  const WriteRequest texts =
      AreaWrite(memory.alternativeTexts, false, kTextsMaxFrame, kAreaAlternativeTexts);
  // Every used record is a block of its own; the others are skipped.
  std::array<WriteRequest, kCountryRecordCount> blocks{};
  std::size_t used = 0;
  WritePlan country;
  for (std::size_t r = 0; r < kCountryRecordCount; ++r) {
    if (!memory.CountryRecordUsed(r)) continue;
    blocks[used] = AreaWrite(memory.countryData[r], true, kCountryMaxFrame, kAreaCountryData);
    // The used records form one area for the observer, so their plans are summed: three records of
    // two frames each would be announced as 6 frames.
    const WritePlan plan = PlanWrite(blocks[used], delayFactor);
    country.frames = static_cast<std::uint16_t>(country.frames + plan.frames);
    country.lineBytes += plan.lineBytes;
    country.pauseMs += plan.pauseMs;
    ++used;
  }
  // The whole operation first, so that the time left counts every area.
  WritePlan whole;
  const auto add = [&whole](const WritePlan& plan) {
    whole.lineBytes += plan.lineBytes;
    whole.pauseMs += plan.pauseMs;
  };
  if (areas.Contains(kAreaCustomerData)) add(PlanWrite(customer, delayFactor));
  if (areas.Contains(kAreaCountryData)) add(country);
  if (areas.Contains(kAreaAlternativeTexts)) add(PlanWrite(texts, delayFactor));
  // This comes before the first area is written, so the observer has the total for all chosen
  // areas when the single ones are announced.
  observer.WritePlanned(whole.lineBytes, whole.pauseMs);

  MessageCode& code = result.code;
  if (areas.Contains(kAreaCustomerData)) {
    code = WriteArea(link, observer, OperationArea::kCustomerData, customer);
  }
  if (code == MessageCode::kNone && areas.Contains(kAreaCountryData)) {
    // One progress object covers all the blocks, so the frame count runs on from record to record;
    // one per block would announce the area again and restart at 1. With no used record nothing is
    // written and the code stays kNone.
    AreaProgress progress(observer, OperationArea::kCountryData, country.frames, country.lineBytes);
    observer.AreaPauses(country.pauseMs);
    for (std::size_t i = 0; i < used && code == MessageCode::kNone; ++i) {
      code = Write(link, blocks[i], progress);
    }
  }
  if (code == MessageCode::kNone && areas.Contains(kAreaAlternativeTexts)) {
    code = WriteArea(link, observer, OperationArea::kAlternativeTexts, texts);
  }
  EndExchange(link, code);
  return result;
}

CompareResult Compare(PhoneLink& link, const MemoryImage& memory, AreaSet areas,
                      OperationObserver& observer) {
  CompareResult result;
  result.code = StartExchange(link, false);
  if (result.code != MessageCode::kNone) return result;
  result.started = true;

  CustomerData customer{};
  CountryScratch country{};
  AlternativeTexts texts{};
  texts.fill(kPhoneBlank);
  std::size_t records = 0;
  std::size_t customerBytes = 0;
  std::size_t textBytes = 0;
  MessageCode& code = result.code;
  if (areas.Contains(kAreaCustomerData)) {
    // A short area is not an error here, unlike in Read; the count is kept so that the missing
    // bytes can be listed as not sent.
    code = ReadCustomerArea(link, observer, customer, customerBytes);
  }
  if (code == MessageCode::kNone && areas.Contains(kAreaCountryData)) {
    code = ReadCountryArea(link, observer, country, records, result.reason);
  }
  if (code == MessageCode::kNone && areas.Contains(kAreaAlternativeTexts)) {
    code = ReadTextsArea(link, observer, texts, textBytes);
  }

  if (code == MessageCode::kNone) {
    // An area the telephone sent only part of does not match.
    CompareVerdicts& verdicts = result.verdicts;
    if (areas.Contains(kAreaCustomerData)) {
      // The size is tested as well because bytes that never came are still zero in the buffer and
      // would equal zeros in memory.
      verdicts.customerData =
          customerBytes == kCustomerDataSize && SameContent(customer, memory.customerData);
      // Part of an area may end before the stamp, so the dates are noted only for a whole one.
      if (customerBytes == kCustomerDataSize) NoteStamps(memory.customerData, customer, verdicts);
    }
    if (areas.Contains(kAreaCountryData)) {
      verdicts.countryData = CountryDataMatches(memory, country, records);
    }
    if (areas.Contains(kAreaAlternativeTexts)) {
      verdicts.alternativeTexts =
          textBytes == kAlternativeTextsSize && texts == memory.alternativeTexts;
    }
    // This has to follow the verdicts, since it lists bytes only for areas whose verdict is false.
    // The observer gets the result while the exchange is still open; a failure in closing it
    // changes the code but not the verdicts.
    FindDifference(memory, customer, customerBytes, country, records, texts, textBytes, verdicts);
    observer.Compared(verdicts);
  }
  EndExchange(link, code);
  return result;
}

EsnResult Esn(PhoneLink& link, OperationObserver& observer) {
  EsnResult result;
  result.code = StartExchange(link, false);
  if (result.code != MessageCode::kNone) return result;
  result.started = true;

  // The serial number comes without frames, so the area is announced with zeros and needs no
  // progress object.
  observer.AreaStarted(OperationArea::kSerialNumber, 0, 0);
  const bool answered = link.Protocol().EsnDialogue(result.esn);
  // No reason is set here, which lets Explained use the tap's, and the failed dialogue still
  // passes through EndExchange.
  if (!answered) result.code = MessageCode::kReceiveError;
  EndExchange(link, result.code);
  return result;
}

ShortNumberReceipt Export(PhoneLink& link, OperationObserver& observer) {
  ShortNumberReceipt result;
  result.code = StartExchange(link, true);
  if (result.code != MessageCode::kNone) return result;
  result.started = true;

  ShortNumberBuffer& records = result.records;
  {
    AreaProgress progress(observer, OperationArea::kShortNumbers, kShortNumbersLimit);
    const TransferResult read = ReadArea(link, records.bytes, false, kShortNumbersBlock, progress);
    result.code = TransferMessage(read.code);
    // Size and frame count are stored even after a failed read, but decoding waits until the
    // exchange has ended well.
    records.size = read.bytes;
    records.records = read.frames;
  }
  EndExchange(link, result.code);
  if (result.code == MessageCode::kNone) {
    // Decoding supplies the final code, so an export can still fail after a transfer without
    // errors.
    result.code =
        DecodeShortNumbers(records.Used(), records.records, result.lines, &result.changes.skipped);
  }
  return result;
}

OperationResult Import(PhoneLink& link, const ShortNumberBuffer& records,
                       OperationObserver& observer) {
  OperationResult result;
  result.code = StartExchange(link, true);
  if (result.code != MessageCode::kNone) return result;
  result.started = true;

  // One record per frame, each frame sized from its record's digit count.
  const WriteRequest request =
      AreaWrite(records.Used(), false, kShortNumberMaxFrame, kShortNumbersBlock);
  const WritePlan plan = PlanWrite(request, link.Protocol().DelayFactor());
  // Short numbers are the only area, so the plan for the whole operation is that area's plan;
  // WriteArea works it out again from the same request.
  observer.WritePlanned(plan.lineBytes, plan.pauseMs);
  result.code = WriteArea(link, observer, OperationArea::kShortNumbers, request);
  EndExchange(link, result.code);
  return result;
}

}  // namespace

OperationResult ReadOperation(PhoneLink& link, MemoryImage& memory, AreaSet areas,
                              OperationObserver& observer) {
  return Explained(link, false, [&] { return Read(link, memory, areas, observer); });
}

OperationResult ProgramOperation(PhoneLink& link, const MemoryImage& memory, AreaSet areas,
                                 OperationObserver& observer) {
  return Explained(link, false, [&] { return Program(link, memory, areas, observer); });
}

CompareResult CompareOperation(PhoneLink& link, const MemoryImage& memory, AreaSet areas,
                               OperationObserver& observer) {
  return Explained(link, false, [&] { return Compare(link, memory, areas, observer); });
}

EsnResult EsnOperation(PhoneLink& link, OperationObserver& observer) {
  return Explained(link, false, [&] { return Esn(link, observer); });
}

ShortNumberReceipt ExportOperation(PhoneLink& link, OperationObserver& observer) {
  // The flag given here only words a refusal as "type 5 or 6"; Export hands its own to
  // StartExchange. The two have to agree, or the reason would name the wrong telephones. The same
  // goes for the other operations.
  return Explained(link, true, [&] { return Export(link, observer); });
}

OperationResult ImportOperation(PhoneLink& link, const ShortNumberBuffer& records,
                                OperationObserver& observer) {
  return Explained(link, true, [&] { return Import(link, records, observer); });
}

OperationResult ClearOperation(PhoneLink& link, OperationObserver& observer) {
  // Clearing is an import of blank records, so it follows the same path and can fail in the same
  // ways. The temporary buffer lives until the call returns, which covers the whole transfer.
  return ImportOperation(link, EmptyShortNumbers(), observer);
}

ShortNumberBuffer EmptyShortNumbers() {
  ShortNumberBuffer buffer;
  // Entries are numbered from 1, so the loop includes kShortNumberEntries itself. Each entry gets
  // a record of its own, since clearing works by writing over them all.
  for (std::size_t entry = 1; entry <= kShortNumberEntries; ++entry) {
    AppendShortNumberRecord(buffer, ShortNumberLine{std::to_string(entry), "", ""});
  }
  return buffer;
}

}  // namespace type7402
