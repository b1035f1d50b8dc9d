#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message_code.h"
#include "phone/memory/memory_image.h"
#include "phone/operations/operation_area.h"
#include "phone/short_numbers/short_number_format.h"

namespace type7402 {

class PhoneLink;
enum class TransferCode : std::uint8_t;

// The message a transfer result is shown with.
MessageCode TransferMessage(TransferCode code);

// The telephone operations without a screen: each runs one exchange with
// the telephone over `link` and returns what came of it. The full-screen
// operations put their boxes, questions and error boxes around these calls;
// the command line can call them as they are.

// Told how an operation gets on. The frames expected are exact for a write
// and the most the area can bring for a read (Customer Data 1, Country Data
// 16, Alternative Texts 4, short numbers 99); line bytes count the length,
// data and checksum of those frames.
class OperationObserver {
 public:
  virtual ~OperationObserver() = default;
  // For a write, once before its first area: the line bytes and the pauses
  // of the whole operation, every area counted.
  virtual void WritePlanned(std::uint32_t /*lineBytes*/, std::uint32_t /*pauseMs*/) {}
  // An area begins, after the exchange started and before its first byte.
  virtual void AreaStarted(OperationArea /*area*/, std::uint16_t /*framesExpected*/,
                           std::uint32_t /*lineBytes*/) {}
  // For a write, after AreaStarted: the pauses the protocol makes between
  // the area's frames, in all.
  virtual void AreaPauses(std::uint32_t /*pauseMs*/) {}
  // After each frame of the area: frames so far, line bytes still to go.
  virtual void FrameDone(std::uint16_t /*frames*/, std::uint32_t /*lineBytesToGo*/) {}
  // Compare's verdicts, as soon as every read succeeded and before the
  // exchange is ended.
  virtual void Compared(const CompareVerdicts& /*verdicts*/) {}
};

// `started` is false when the exchange never began: no test mode (code 1,
// nothing more sent) or a telephone of the wrong type (code 2, the exchange
// ended again).
// `reason` says why an operation failed, in the technician's terms ("bad
// checksum in frame 1 of Customer Data"), where the line or the data tell;
// `noByteBack` is set when the test-mode request went unanswered and not a
// single byte came from the line (switched off, or no cable).
struct OperationResult {
  MessageCode code = MessageCode::kNone;
  bool started = false;
  std::string reason;
  bool noByteBack = false;
};

struct CompareResult : OperationResult {
  CompareVerdicts verdicts;
};

struct EsnResult : OperationResult {
  std::string esn;  // the digits received, as "0".."9"; 11 when complete
};

// The ESN as the box shows it after "Dec. : ": digits 1-2, 3-4 and 5-6
// each followed by "/", then digits 7-11 ("01/23/45/67890").
std::string EsnDecimal(const std::string& esn);

struct ShortNumberReceipt : OperationResult {
  ShortNumberBuffer records;   // as received
  ShortNumberTable lines;      // the 99 lines of the file, when the code is 0
  ShortNumberChanges changes;  // the records the lines leave out
};

// The start of every exchange: test mode, then the telephone's type, which
// must be 6 (or 5 as well, for the short numbers). Returns 0, 1 (no test
// mode: nothing more was sent) or 2 (wrong type: the exchange is ended); 4
// instead of 1 or 2 when the port's device went away meanwhile.
MessageCode StartExchange(PhoneLink& link, bool acceptTypeFive);

// Why an exchange failed once the port's device went away (the link's
// DeviceLost): "/dev/ttyUSB0 went away (unplugged?)".
std::string LostDeviceReason(std::string_view device);

// Customer Data, Country Data and Alternative Texts of `areas` into memory
// (the texts as Compare reads them, all 720 bytes or a receive error);
// nothing of memory changes unless every read succeeded.
OperationResult ReadOperation(PhoneLink& link, MemoryImage& memory, AreaSet areas,
                              OperationObserver& observer);
// Customer Data, the used Country records and Alternative Texts of `areas`
// into the telephone.
OperationResult ProgramOperation(PhoneLink& link, const MemoryImage& memory, AreaSet areas,
                                 OperationObserver& observer);
// The telephone's areas of `areas` against memory, which is not changed.
CompareResult CompareOperation(PhoneLink& link, const MemoryImage& memory, AreaSet areas,
                               OperationObserver& observer);
// The Electrical Serial Number; a missing answer is code 4.
EsnResult EsnOperation(PhoneLink& link, OperationObserver& observer);

// The telephone's short numbers, decoded into the lines of a file.
ShortNumberReceipt ExportOperation(PhoneLink& link, OperationObserver& observer);
// Writes the records into the telephone's short-number block.
OperationResult ImportOperation(PhoneLink& link, const ShortNumberBuffer& records,
                                OperationObserver& observer);
// Writes 99 empty entries.
OperationResult ClearOperation(PhoneLink& link, OperationObserver& observer);

// The 99 empty entries Clear sends: entries 1..99 without digits or name.
ShortNumberBuffer EmptyShortNumbers();

}  // namespace type7402
