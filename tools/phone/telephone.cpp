/*
 * Plays the telephone's side of the service protocol in one loop over the serial line. Run follows
 * whether a program has the line open; outside test mode ServeDisplay sends display bytes and
 * looks for the test-mode request, and in test mode HandleCommand carries a command's dialogue
 * through before it returns. Received bytes come through Next, which sets lineClosed when the line
 * goes, so that nested dialogues unwind without more waits until Run clears it. Blocks are sent by
 * SendBlock from FramesOf; received ones are gathered by ReceiveBlock and change the state in
 * StoreBlock only after their end byte.
 */
#include "telephone.h"

#include <algorithm>
#include <numeric>

#include "frame_codec.h"
#include "hang_up.h"
#include "phone_text.h"
#include "report.h"
#include "stop_signal.h"

namespace type7402::vphone {

namespace {

constexpr std::uint8_t kTestModeRequest = 0xDF;
constexpr std::uint8_t kTypeQuery = 0xAB;
constexpr std::uint8_t kCommandStart = 0xCB;
// The same value as kEndCommand; the place in the command tells them apart. 0xCB 0xC9 0xC1 0xCC
// reads, 0xCB 0xC9 0xC2 0xCC writes, and 0xCB 0xC9 0xC9 0xCC 0xCC ends the exchange.
constexpr std::uint8_t kBlockCommand = 0xC9;
constexpr std::uint8_t kReadCommand = 0xC1;
constexpr std::uint8_t kWriteCommand = 0xC2;
constexpr std::uint8_t kEndCommand = 0xC9;
constexpr std::uint8_t kCommandEnd = 0xCC;

// The ESN dialogue, in the byte values the program sends.
constexpr std::uint8_t kEsnOpen = 199;
constexpr std::uint8_t kEsnAnswer = 7;
constexpr std::uint8_t kEsnSelect = 204;
constexpr std::uint8_t kEsnFirstA = 47;
constexpr std::uint8_t kEsnFirstB = 160;
constexpr std::uint8_t kEsnNextDigit = 229;
constexpr std::uint8_t kEsnClose = 0;
constexpr int kEsnFurtherDigits = 10;

constexpr std::uint8_t kTypeAnswer5 = 0x07;
constexpr std::uint8_t kTypeAnswer6 = 0x0B;
constexpr std::uint8_t kRefusedTypeAnswer = 0x04;
constexpr int kTypeRepeats = 3;

constexpr std::uint8_t kShortNumbersBlock = 0;
constexpr std::uint8_t kCustomerBlock = 1;
constexpr std::uint8_t kCountryBlock = 3;
constexpr std::uint8_t kTextsBlock = 5;

// Counted in bytes on the line, so 98 data bytes in nibble mode. The 720 bytes of texts, sent as
// they are, take three frames of 196 and one of 132.
constexpr std::size_t kSendFrameLength = 196;
// 138 nibbles are 69 data bytes, so a Country record of 138 bytes takes exactly two frames.
constexpr std::size_t kCountryFrameLength = 138;
constexpr std::size_t kShortRecordMax = 44;
constexpr std::uint8_t kBadSlot = 8;
// What the program holds of the short numbers it reads: 99 x 44 bytes.
constexpr std::size_t kProgramShortBuffer = 4356;

// Bytes that are neither nibbles nor an acknowledge or end byte.
constexpr std::uint8_t kGarbage[] = {0x55, 0xAA, 0xFF};

// Waits, in milliseconds. The program pauses up to 99 x 29 ms after a short
// frame and waits 85 ticks (4.7 s) for an acknowledge before it gives up.
constexpr int kCommandByteMs = 1000;
constexpr int kFrameByteMs = 1000;
constexpr int kAcknowledgeMs = 2000;
// Has to be longer than the program's pause after a short frame, which reaches 99 x 29 = 2871 ms.
constexpr int kFrameGapMs = 5000;
// Applies to one byte at a time: while bytes keep coming, skipping goes on.
constexpr int kSkipMs = 10000;
constexpr int kIdleWaitMs = 1000;
constexpr int kDisplayResumeMs = 300;

std::string BlockName(std::uint8_t blockId) { return "block " + std::to_string(blockId); }

// Builds a record that breaks a rule on purpose, so entry and digits go in unchecked. The name
// must give at most 8 codes, because the copy does not stop at the end of the array; shorter names
// keep blanks behind them.
ShortNumber FaultyNumber(int entry, std::string_view digits, std::string_view name) {
  ShortNumber number;
  number.entry = entry;
  number.digits = AsciiToDigits(digits);
  number.name.fill(kTextBlank);
  const auto codes = AsciiToText(name);
  std::copy(codes.begin(), codes.end(), number.name.begin());
  return number;
}

}  // namespace

// The display script is chosen by the member `options`, so the class has to declare `options`
// before `display`: members are initialized in the order of their declaration.
Telephone::Telephone(SerialLine& givenLine, PhoneState& givenState,
                     const PhoneOptions& givenOptions)
    : line(givenLine),
      state(givenState),
      options(givenOptions),
      display(options.pauseStream ? DisplayScript::PauseStream() : DisplayScript()) {}

// The values are nibble mode, the largest frame in bytes on the line, and the block's size in data
// bytes. Short numbers have size 0 because their block holds a varying number of records and
// StoreBlock returns before it compares sizes. An unknown id gives nothing.
std::optional<Telephone::BlockRules> Telephone::RulesOf(std::uint8_t blockId) {
  switch (blockId) {
    case kShortNumbersBlock:
      return BlockRules{false, kShortRecordMax, 0};
    case kCustomerBlock:
      return BlockRules{true, kSendFrameLength, kCustomerDataSize};
    case kCountryBlock:
      return BlockRules{true, kCountryFrameLength, kCountryRecordSize};
    case kTextsBlock:
      return BlockRules{false, kSendFrameLength, kAlternativeTextsSize};
    default:
      return std::nullopt;
  }
}

// Returns true when Run has to end. Run calls this in each round while the line is closed;
// clearing peerPresent makes the later rounds return at the top, so a closing is reported once,
// and nothing is reported before the first program comes.
bool Telephone::PeerGone() {
  if (!peerPresent) return false;
  peerPresent = false;
  // Has to be asked before ResetExchange, which clears inTestMode.
  if (inTestMode) ReportViolation("the program closed the line in the middle of an exchange");
  ResetExchange();
  line.Discard();
  ReportNote("the program closed the line");
  return options.exitOnHangup;
}

// One wait serves two purposes: it receives a byte and passes the time until the next display
// step. With a step due in 2500 ms the waits are about 1000, 1000 and 500 ms, and Run looks at the
// line and the stop request between them.
void Telephone::ServeDisplay() {
  int waitMs = kIdleWaitMs;
  if (!options.quietDisplay) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextDisplayAt - SteadyClock::now());
    // An overdue step leaves a negative rest, which is raised to 0 so that the step goes out
    // without delay.
    waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, kIdleWaitMs));
  }
  if (const auto byte = Next(waitMs)) {
    HandleIdleByte(*byte);
  } else if (!lineClosed && !options.quietDisplay && SteadyClock::now() >= nextDisplayAt) {
    line.Send(display.TakeNext());
    // Asked after TakeNext, because the pause belongs to the byte that follows those just sent.
    nextDisplayAt = SteadyClock::now() + std::chrono::milliseconds(display.PauseBeforeNextMs());
  }
}

// peerPresent remembers the last round's answer, so a program's arrival is noticed once: the
// display script then starts from its beginning, due at once, and the hang-up timer is started if
// one was asked for. In test mode no display bytes are sent; a round only waits for a command.
void Telephone::Run() {
  while (!StopRequested()) {
    // Next reads nothing while this is set. PeerPresent decides anew in each round whether the
    // line is open.
    lineClosed = false;
    if (!line.PeerPresent()) {
      if (PeerGone()) return;
      line.WaitForPeer(kIdleWaitMs);
      continue;
    }
    if (!peerPresent) {
      peerPresent = true;
      display.Restart();
      nextDisplayAt = SteadyClock::now();
      if (options.hangUpAfterMs >= 0) StartHangUpTimer(options.hangUpAfterMs, options.linkPath);
    }
    if (inTestMode) {
      if (const auto byte = Next(kIdleWaitMs)) HandleCommand(*byte);
      continue;
    }
    ServeDisplay();
  }
}

// Forgets what the program has said so far. EnterTestMode must call this before it sets
// inTestMode, or test mode would end as it begins.
void Telephone::ResetExchange() {
  testRequestCount = 0;
  inTestMode = false;
  typeQueried = false;
  endBytePending = false;
}

// Nothing comes back both after a time-out and after a closing; callers that need the difference
// look at lineClosed. Once the line is closed, further calls return at once, so a dialogue with
// many reads left ends without waiting for each.
std::optional<std::uint8_t> Telephone::Next(int timeoutMs) {
  if (lineClosed) return std::nullopt;
  std::uint8_t byte = 0;
  switch (line.Receive(timeoutMs, byte)) {
    case Received::kByte:
      return byte;
    case Received::kClosed:
      lineClosed = true;
      return std::nullopt;
    case Received::kTimeout:
      break;
  }
  return std::nullopt;
}

// Stays quiet after a closing, since PeerGone reports that itself and the absent byte is only its
// consequence.
void Telephone::Missing(std::string_view what) {
  if (!lineClosed) ReportViolation(std::string(what) + " did not come");
}

// A wrong byte is used up, not put back, so the caller goes on with the byte after it.
bool Telephone::Expect(std::uint8_t value, std::string_view what) {
  const auto byte = Next(kCommandByteMs);
  if (!byte) {
    Missing(std::string(what) + ": byte " + HexByte(value));
    return false;
  }
  if (*byte != value) {
    ReportViolation(std::string(what) + ": " + HexByte(*byte) + " where " + HexByte(value) +
                    " belongs");
    return false;
  }
  return true;
}

void Telephone::SendGarbage() {
  if (options.Has(Fault::kGarbage)) line.Send(kGarbage);
}

// Three 0xDF, with no other byte between them, open test mode. After 0xDF 0xDF 0x41 there are two
// violations instead: a request of 2 bytes and the stray byte 0x41. The count outlives the call
// because each call sees a single byte.
void Telephone::HandleIdleByte(std::uint8_t byte) {
  if (byte == kTestModeRequest) {
    if (++testRequestCount < 3) return;
    testRequestCount = 0;
    if (options.Has(Fault::kSilent)) {
      ReportNote("test-mode request ignored (fault silent)");
      return;
    }
    EnterTestMode();
    return;
  }
  // A silent telephone does not report stray bytes either.
  if (options.Has(Fault::kSilent)) return;
  if (testRequestCount > 0) {
    ReportViolation("test-mode request of " + std::to_string(testRequestCount) +
                    " bytes 0xDF instead of 3");
  }
  testRequestCount = 0;
  ReportViolation("byte " + HexByte(byte) +
                  " outside an exchange; an exchange starts with 0xDF 0xDF 0xDF");
}

void Telephone::EnterTestMode() {
  ResetExchange();
  inTestMode = true;
  line.Send(TestInputBytes());
  ReportNote("test mode");
}

// Takes the first byte, already read, and reads the rest of the command itself. When a later byte
// is wrong or absent the command is dropped, and whatever comes next is taken as the start of a
// new command.
void Telephone::HandleCommand(std::uint8_t byte) {
  switch (byte) {
    // Test mode is already on, so the text is written again while typeQueried and endBytePending
    // keep their values.
    case kTestModeRequest:
      if (Expect(kTestModeRequest, "test-mode request") &&
          Expect(kTestModeRequest, "test-mode request")) {
        line.Send(TestInputBytes());
      }
      return;
    case kTypeQuery:
      if (Expect(kTypeQuery, "type query") && Expect(kTypeQuery, "type query")) AnswerTypeQuery();
      return;
    case kEndOfBlock:
      if (endBytePending) ReportViolation("a second end byte 0xBD before the end of exchange");
      // Only remembered here; EndOfExchange and the order checks judge whether it came at the
      // right place.
      endBytePending = true;
      return;
    case kCommandStart:
      break;
    default:
      ReportViolation("byte " + HexByte(byte) + " is no command");
      return;
  }
  const auto second = Next(kCommandByteMs);
  if (!second) {
    Missing("the byte after 0xCB");
    return;
  }
  if (*second == kEsnOpen) {
    EsnDialogue();
    return;
  }
  if (*second != kBlockCommand) {
    ReportViolation("command 0xCB " + HexByte(*second) + " is unknown");
    return;
  }
  const auto third = Next(kCommandByteMs);
  if (!third) {
    Missing("the third byte of command 0xCB 0xC9");
    return;
  }
  switch (*third) {
    case kReadCommand:
      if (Expect(kCommandEnd, "read handshake")) Handshake(false);
      return;
    case kWriteCommand:
      if (Expect(kCommandEnd, "write handshake")) Handshake(true);
      return;
    case kEndCommand:
      if (Expect(kCommandEnd, "end of exchange") && Expect(kCommandEnd, "end of exchange"))
        EndOfExchange();
      return;
    default:
      ReportViolation("command 0xCB 0xC9 " + HexByte(*third) + " is unknown");
  }
}

// An end byte before the query is reported, but the query is still answered. typeQueried is set
// with the wrong-type fault too, so a program that goes on regardless is not blamed for a query it
// did send.
void Telephone::AnswerTypeQuery() {
  if (endBytePending) ReportViolation("type query after the end byte 0xBD");
  std::uint8_t answer = options.phoneType == 5 ? kTypeAnswer5 : kTypeAnswer6;
  if (options.Has(Fault::kWrongType)) {
    answer = kRefusedTypeAnswer;
    ReportNote("answering the type query with type 4 (fault wrong-type)");
  }
  const std::uint8_t answers[kTypeRepeats] = {answer, answer, answer};
  line.Send(answers);
  typeQueried = true;
}

// Reports mistakes in the order but lets the command go on. Clearing endBytePending means that one
// early end byte is reported once, and that another has to come before the exchange ends.
void Telephone::CheckOrder(std::string_view command) {
  if (!typeQueried) ReportViolation(std::string(command) + " before the type query");
  if (endBytePending) {
    ReportViolation(std::string(command) + " after the end byte 0xBD");
    endBytePending = false;
  }
}

// The block id is read only after the acknowledge is sent. With the no-handshake-ack fault nobody
// waits for it, so an id sent all the same is taken as a command.
void Telephone::Handshake(bool write) {
  const std::string name = write ? "write handshake" : "read handshake";
  CheckOrder(name);
  if (options.Has(Fault::kNoHandshakeAck)) {
    ReportNote(name + " not acknowledged (fault no-handshake-ack)");
    return;
  }
  SendGarbage();
  line.Send(kAcknowledge);
  const auto blockId = Next(kCommandByteMs);
  if (!blockId) {
    Missing("the block id after the " + name);
    return;
  }
  if (write) {
    ReceiveBlock(*blockId);
  } else {
    SendBlock(*blockId);
  }
}

void Telephone::EndOfExchange() {
  // Looked at before ResetExchange clears it. A missing end byte is reported, but the exchange
  // ends all the same.
  if (!endBytePending) ReportViolation("end of exchange without the end byte 0xBD before it");
  ResetExchange();
  display.Restart();
  nextDisplayAt = SteadyClock::now() + std::chrono::milliseconds(kDisplayResumeMs);
  ReportNote("exchange ended");
}

// HandleCommand has read 0xCB 0xC7. The answer 0x07 is followed by a second 0xC7 and a second
// 0x07, then 0xCC 0x2F 0xA0 brings the first digit. From there 0xE5 asks for one more digit, up to
// ten times, and 0x00 0x00 ends the dialogue.
void Telephone::EsnDialogue() {
  CheckOrder("ESN request");
  line.Send(kEsnAnswer);
  if (!Expect(kEsnOpen, "ESN request")) return;
  line.Send(kEsnAnswer);
  if (!Expect(kEsnSelect, "ESN request") || !Expect(kEsnFirstA, "ESN request") ||
      !Expect(kEsnFirstB, "ESN request"))
    return;
  const bool digits = !options.Has(Fault::kNoEsnAnswer);
  if (digits) {
    line.Send(state.esn[0]);
  } else {
    ReportNote("ESN request answered without a digit (fault no-esn-answer)");
  }
  int digitsSent = 0;
  while (true) {
    const auto byte = Next(kCommandByteMs);
    if (!byte) {
      Missing("the end of the ESN request (0x00 0x00)");
      return;
    }
    if (*byte == kEsnClose) {
      Expect(kEsnClose, "end of the ESN request");
      break;
    }
    if (*byte != kEsnNextDigit) {
      ReportViolation("ESN request: " + HexByte(*byte) + " where 0xE5 or 0x00 belongs");
      return;
    }
    // Keeps the index within the ESN: digitsSent runs from 0 to 9 and reads esn[1] to esn[10]. A
    // further request is reported and gets no answer, and the dialogue stays open for its end.
    if (digitsSent == kEsnFurtherDigits) {
      ReportViolation("ESN request: more than 11 digits asked for");
      continue;
    }
    line.Send(state.esn[1 + digitsSent]);
    ++digitsSent;
  }
  // Stopping early is only worth a note. With the no-esn-answer fault even that is left out, since
  // the first digit was held back.
  if (digits && digitsSent != kEsnFurtherDigits)
    ReportNote("ESN request ended after " + std::to_string(1 + digitsSent) + " of 11 digits");
}

// Gives one frame per record. The faulty records come first, so that block 0 starts with them, and
// the stored numbers follow in the order of their entries; with the oversize fault the filling
// records take the place of the stored ones.
std::vector<std::vector<std::uint8_t>> Telephone::ShortNumberFrames() const {
  std::vector<ShortNumber> numbers;
  if (options.Has(Fault::kEntryZero)) numbers.push_back(FaultyNumber(0, "0123", "ZERO"));
  if (options.Has(Fault::kEntryOver99)) numbers.push_back(FaultyNumber(100, "0123", "HUNDRED"));
  if (options.Has(Fault::kLongNumber))
    numbers.push_back(FaultyNumber(50, "012345678901234567890123456789012", "LONG"));
  if (options.Has(Fault::kOversize)) {
    // Records of 32 digits (28 bytes each) until they overflow the
    // program's 4356-byte transfer buffer: 156 of them.
    constexpr std::size_t kFullRecords = kProgramShortBuffer / 28 + 1;
    for (std::size_t i = 0; i < kFullRecords; ++i) {
      // The remainder keeps the entries within 1..99: i = 98 gives entry 99, and i = 99 starts
      // again at 1.
      numbers.push_back(FaultyNumber(static_cast<int>(i % kMaxShortEntry) + 1,
                                     "01234567890123456789012345678901", "FULL"));
    }
  } else {
    for (const auto& [entry, number] : state.shortNumbers) numbers.push_back(number);
  }
  std::vector<std::vector<std::uint8_t>> frames;
  for (const ShortNumber& number : numbers) frames.push_back(EncodeShortNumberRecord(number));
  return frames;
}

// Gives the data of the frames without length and checksum, which SendBlock adds. An unknown id
// gives no frames. The oversize fault makes a block one byte or one record too long.
std::vector<std::vector<std::uint8_t>> Telephone::FramesOf(std::uint8_t blockId) const {
  const bool oversize = options.Has(Fault::kOversize);
  std::vector<std::vector<std::uint8_t>> frames;
  auto append = [&frames](std::vector<std::vector<std::uint8_t>> more) {
    frames.insert(frames.end(), more.begin(), more.end());
  };
  switch (blockId) {
    case kShortNumbersBlock:
      return ShortNumberFrames();
    case kCustomerBlock: {
      std::vector<std::uint8_t> data(state.customerData.begin(), state.customerData.end());
      if (oversize) data.push_back(0);
      return SplitIntoFrames(data, kSendFrameLength, true);
    }
    case kCountryBlock: {
      std::vector<CountryRecord> records;
      for (const auto& record : state.countryRecords)
        if (record) records.push_back(*record);
      if (oversize) {
        // Fills up to nine records, one more than there are slots. The slot number wraps, so the
        // extra records still name slots 0..7.
        for (std::uint8_t slot = 0; records.size() <= kCountrySlots; ++slot) {
          CountryRecord extra{};
          extra[0] = slot % kCountrySlots;
          records.push_back(extra);
        }
      }
      if (options.Has(Fault::kBadSlot)) {
        // With no record stored there would be nothing to spoil, so an empty one is made to carry
        // the bad slot.
        if (records.empty()) records.push_back(CountryRecord{});
        records.front()[0] = kBadSlot;
      }
      for (const CountryRecord& record : records)
        append(SplitIntoFrames(record, kCountryFrameLength, true));
      return frames;
    }
    case kTextsBlock: {
      std::vector<std::uint8_t> data(state.alternativeTexts.begin(), state.alternativeTexts.end());
      if (oversize) data.push_back(kTextBlank);
      return SplitIntoFrames(data, kSendFrameLength, false);
    }
    default:
      return frames;
  }
}

// An end byte in place of the acknowledge is remembered first, whatever is reported, because
// EndOfExchange asks for it. A refusal that an injected fault provoked is the expected result and
// becomes a note, not a violation.
void Telephone::NotAcknowledged(const std::string& frameName,
                                const std::optional<std::uint8_t>& answer, bool spoiled) {
  if (answer && *answer == kEndOfBlock) endBytePending = true;
  if (lineClosed) return;
  if (spoiled) {
    ReportNote(frameName + " not acknowledged, as the injected fault intends");
  } else if (!answer) {
    ReportViolation(frameName + " not acknowledged");
  } else {
    ReportViolation(frameName + " answered with " + HexByte(*answer) + " instead of 0xBB");
  }
}

// Sends one frame at a time and goes on only after its acknowledge; any other answer, or none,
// gives the block up without an end byte. A block without frames, such as an unknown one or an
// empty list of short numbers, consists of the end byte alone.
void Telephone::SendBlock(std::uint8_t blockId) {
  if (!RulesOf(blockId)) ReportViolation("read of unknown " + BlockName(blockId));
  const auto frames = FramesOf(blockId);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SendGarbage();
    std::vector<std::uint8_t> wire = EncodeFrame(frames[i]);
    const bool first = i == 0;
    const bool badChecksum = first && options.Has(Fault::kBadChecksum);
    // The last byte is the low nibble of the checksum. The remainder keeps it a nibble, 15
    // becoming 0, so that only the checksum is wrong and not the form of the frame.
    if (badChecksum) wire.back() = (wire.back() + 1) % 16;
    if (first && options.Has(Fault::kCutFrame)) {
      // For the customer data the wire holds 2 + 154 + 2 = 158 bytes, of which 79 go out.
      line.Send(std::span(wire).first(wire.size() / 2));
      ReportNote(BlockName(blockId) + ": first frame cut off (fault cut-frame)");
      return;
    }
    line.Send(wire);
    const bool spoiled = badChecksum || options.Has(Fault::kGarbage);
    const std::string frameName = "frame " + std::to_string(i + 1) + " of " + BlockName(blockId);
    const auto answer = Next(kAcknowledgeMs);
    if (!answer || *answer != kAcknowledge) {
      NotAcknowledged(frameName, answer, spoiled);
      return;
    }
    if (spoiled) ReportViolation(frameName + " acknowledged although the injected fault spoilt it");
  }
  SendGarbage();
  line.Send(kEndOfBlock);
}

// After a fault in a received block, drops the rest of it, so that its data bytes are not taken as
// commands. The end byte found counts as the one due before the end of the exchange. Silence or a
// closed line ends the skipping as well.
void Telephone::SkipToEndByte() {
  while (const auto byte = Next(kSkipMs)) {
    if (*byte == kEndOfBlock) {
      endBytePending = true;
      return;
    }
  }
}

// True means either a good frame in `data` or, with endOfBlock set, the end of the block; false
// means the block is lost and the fault already reported. The end byte can stand in place of a
// length byte because it is no nibble.
bool Telephone::ReceiveFrame(std::uint8_t blockId, const BlockRules& rules, int frame,
                             std::vector<std::uint8_t>& data, bool& endOfBlock) {
  const std::string frameName = "frame " + std::to_string(frame) + " of " + BlockName(blockId);
  endOfBlock = false;
  const auto high = Next(kFrameGapMs);
  if (!high) {
    Missing(frameName + " or the end byte");
    return false;
  }
  if (*high == kEndOfBlock) {
    endOfBlock = true;
    return true;
  }
  // When the first byte is already wrong no second one is read; otherwise an end byte right behind
  // it would be swallowed and SkipToEndByte would miss it.
  const auto low = *high <= 15 ? Next(kFrameByteMs) : std::optional<std::uint8_t>(*high);
  if (!low) {
    Missing(frameName + ": the second length byte");
    return false;
  }
  if (*high > 15 || *low > 15) {
    ReportViolation(frameName + ": length byte " + HexByte(*high > 15 ? *high : *low) +
                    " is not a nibble");
    SkipToEndByte();
    return false;
  }
  // 0x09 0x0A gives 9 x 16 + 10 = 154, the customer data's 77 bytes as nibbles.
  const std::size_t length = *high * 16u + *low;
  std::vector<std::uint8_t> frameData;
  while (frameData.size() < length) {
    const auto byte = Next(kFrameByteMs);
    if (!byte) {
      Missing(frameName + ": data byte " + std::to_string(frameData.size() + 1) + " of " +
              std::to_string(length));
      return false;
    }
    frameData.push_back(*byte);
  }
  const auto checkHigh = Next(kFrameByteMs);
  const auto checkLow = checkHigh ? Next(kFrameByteMs) : std::nullopt;
  if (!checkLow) {
    Missing(frameName + ": the checksum");
    return false;
  }
  const std::uint8_t checksum = FrameChecksum(frameData);
  if (*checkHigh > 15 || *checkLow > 15 || *checkHigh != checksum / 16 ||
      *checkLow != checksum % 16) {
    ReportViolation(frameName + ": checksum " + HexByte(*checkHigh) + " " + HexByte(*checkLow) +
                    " where " + HexByte(checksum / 16) + " " + HexByte(checksum % 16) + " belongs");
    SkipToEndByte();
    return false;
  }
  // Has to come before the acknowledge, which tells the program that the frame was accepted.
  if (!CheckFrame(blockId, rules, frame, frameData)) {
    SkipToEndByte();
    return false;
  }
  if (options.Has(Fault::kNoFrameAck)) {
    ReportNote(frameName + " not acknowledged (fault no-frame-ack)");
    SkipToEndByte();
    return false;
  }
  SendGarbage();
  line.Send(kAcknowledge);
  data = rules.nibbleMode ? FromNibbles(frameData) : frameData;
  return true;
}

// Checks the content of a frame whose checksum was right. Pairs and nibbles are checked here
// because ReceiveFrame joins them with FromNibbles afterwards.
bool Telephone::CheckFrame(std::uint8_t blockId, const BlockRules& rules, int frame,
                           std::span<const std::uint8_t> frameData) {
  const std::string frameName = "frame " + std::to_string(frame) + " of " + BlockName(blockId);
  if (frameData.size() > rules.maxFrameLength) {
    ReportViolation(frameName + " holds " + std::to_string(frameData.size()) +
                    " bytes, more than " + std::to_string(rules.maxFrameLength));
    return false;
  }
  if (rules.nibbleMode) {
    if (frameData.size() % 2 != 0) {
      ReportViolation(frameName + " has the odd length " + std::to_string(frameData.size()) +
                      " in nibble mode");
      return false;
    }
    const auto wide = std::find_if(frameData.begin(), frameData.end(),
                                   [](std::uint8_t byte) { return byte > 15; });
    if (wide != frameData.end()) {
      ReportViolation(frameName + ": data byte " + std::to_string(wide - frameData.begin() + 1) +
                      " is " + HexByte(*wide) + ", not a nibble");
      return false;
    }
  }
  if (blockId == kShortNumbersBlock) {
    ShortNumber number;
    std::string problem;
    if (!DecodeShortNumberRecord(frameData, number, problem)) {
      ReportViolation(frameName + ": " + problem);
      return false;
    }
  }
  return true;
}

// Holds the frames back until the end byte, so a block that breaks off changes nothing in the
// state, even when its earlier frames were acknowledged.
void Telephone::ReceiveBlock(std::uint8_t blockId) {
  const auto rules = RulesOf(blockId);
  if (!rules) {
    ReportViolation("write of unknown " + BlockName(blockId));
    SkipToEndByte();
    return;
  }
  std::vector<std::vector<std::uint8_t>> frames;
  while (true) {
    std::vector<std::uint8_t> data;
    bool endOfBlock = false;
    if (!ReceiveFrame(blockId, *rules, static_cast<int>(frames.size()) + 1, data, endOfBlock))
      return;
    if (endOfBlock) break;
    frames.push_back(std::move(data));
  }
  StoreBlock(blockId, *rules, frames);
}

// By now the frames are acknowledged, so a refusal here is reported but not told to the program.
// Other blocks than short numbers are joined and must have exactly the size their rules name.
void Telephone::StoreBlock(std::uint8_t blockId, const BlockRules& rules,
                           const std::vector<std::vector<std::uint8_t>>& frames) {
  if (blockId == kShortNumbersBlock) {
    for (const auto& record : frames) {
      ShortNumber number;
      std::string problem;
      // The result can be ignored, since CheckFrame has decoded the same bytes with success before
      // the frame was accepted.
      DecodeShortNumberRecord(record, number, problem);
      // An empty record deletes its entry. When a block names an entry twice, the later record
      // wins.
      if (number.Empty()) {
        state.shortNumbers.erase(number.entry);
      } else {
        state.shortNumbers[number.entry] = number;
      }
    }
    // Kept before it is told, so that whoever sees the note finds it in the state file.
    SaveIfKept();
    ReportNote("stored " + std::to_string(frames.size()) + " short-number records");
    return;
  }
  // The program fills every frame up to its largest size, so only the last
  // one of a block may be shorter.
  const std::size_t fullFrame = rules.nibbleMode ? rules.maxFrameLength / 2 : rules.maxFrameLength;
  // A short frame in the middle is only reported; the block is still stored if its total size is
  // right.
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    if (frames[i].size() != fullFrame) {
      ReportViolation("frame " + std::to_string(i + 1) + " of " + BlockName(blockId) + " carries " +
                      std::to_string(frames[i].size()) + " data bytes where " +
                      std::to_string(fullFrame) + " belong");
    }
  }
  std::vector<std::uint8_t> data;
  for (const auto& frame : frames) data.insert(data.end(), frame.begin(), frame.end());
  if (data.size() != rules.size) {
    ReportViolation(BlockName(blockId) + " of " + std::to_string(data.size()) + " bytes where " +
                    std::to_string(rules.size) + " belong; not stored");
    return;
  }
  switch (blockId) {
    case kCustomerBlock:
      std::copy(data.begin(), data.end(), state.customerData.begin());
      break;
    case kCountryBlock: {
      // The first byte is the slot and serves as an index below, so it has to be checked first.
      // One write stores one record and leaves the other slots alone.
      if (data[0] >= kCountrySlots) {
        ReportViolation("Country record for slot " + std::to_string(data[0]) +
                        ", outside 0..7; not stored");
        return;
      }
      CountryRecord record{};
      std::copy(data.begin(), data.end(), record.begin());
      state.countryRecords[data[0]] = record;
      break;
    }
    case kTextsBlock:
      std::copy(data.begin(), data.end(), state.alternativeTexts.begin());
      break;
    default:
      return;
  }
  SaveIfKept();
  ReportNote("stored " + BlockName(blockId) + " (" + std::to_string(data.size()) + " bytes in " +
             std::to_string(frames.size()) + " frames)");
}

// A failed save is only noted: the new contents stay in memory and serve later reads in this run.
void Telephone::SaveIfKept() {
  if (options.statePath.empty()) return;
  std::string error;
  if (!SaveState(options.statePath, state, error)) ReportNote("cannot keep the state: " + error);
}

}  // namespace type7402::vphone
