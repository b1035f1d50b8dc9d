// The telephone operations without a screen: only the in-memory line, the
// scripted telephone and the virtual clock are installed, so any screen,
// keyboard or dialog the core touched would fail the test.
#include "phone/operations/operation_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "link/protocol/phone_link.h"
#include "platform/services.h"
#include "support/memory_serial_driver.h"
#include "support/scripted_phone.h"
#include "support/virtual_clock.h"

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;

Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

// The observer's calls as text; "ended N" marks how many exchanges the
// telephone had seen ended when Compare gave its verdicts.
class RecordingObserver : public OperationObserver {
 public:
  explicit RecordingObserver(const ScriptedPhone& givenPhone) : phone(givenPhone) {}

  void AreaStarted(OperationArea area, std::uint16_t frames, std::uint32_t lineBytes) override {
    static const char* const kNames[] = {"customer", "country", "texts", "short numbers", "esn"};
    calls.push_back(std::string("start ") + kNames[static_cast<int>(area)] + " " +
                    std::to_string(frames) + " " + std::to_string(lineBytes));
  }
  void FrameDone(std::uint16_t frames, std::uint32_t toGo) override {
    calls.push_back("frame " + std::to_string(frames) + " " + std::to_string(toGo));
  }
  void Compared(const CompareVerdicts& verdicts) override {
    const auto text = [](const std::optional<bool>& v) {
      return !v ? "-" : *v ? "match" : "failed";
    };
    calls.push_back(std::string("compared ") + text(verdicts.customerData) + " " +
                    text(verdicts.countryData) + " " + text(verdicts.alternativeTexts) + " ended " +
                    std::to_string(phone.endedExchanges));
  }

  Calls calls;

 private:
  const ScriptedPhone& phone;
};

class OperationCoreTest : public ::testing::Test {
 protected:
  OperationCoreTest() {
    clock.limitUs = 10ull * 60ull * 1000000ull;
    memory.customerData.fill(0xEE);
    memory.alternativeTexts.fill(0x30);
  }
  void SetUp() override { ASSERT_TRUE(link.Port().OpenPort(1)); }

  // Customer Data bytes 2r holding 12 mark Country record r as used.
  void UseRecords(std::initializer_list<std::size_t> records) {
    for (std::size_t r : records) memory.customerData[2 * r] = 12;
  }

  VirtualClock clock;
  MemorySerialDriver driver{clock};
  const Services services{.serial = &driver, .clock = &clock};
  ScriptedPhone phone{clock, driver};
  PhoneLink link{services};
  MemoryImage memory;
  RecordingObserver observer{phone};
};

TEST_F(OperationCoreTest, ReadFillsMemoryAndCountsTheFramesAgainstTheAreasMost) {
  const Bytes customer = Pattern(77, 3);
  Bytes record = Pattern(138, 9);
  record[0] = 4;
  phone.readFrames[1] = ScriptedPhone::Frames(customer, 77, true);
  phone.readFrames[3] = ScriptedPhone::Frames(record, 69, true);

  const OperationResult result = ReadOperation(link, memory, kReadAreas, observer);

  EXPECT_EQ(result.code, MessageCode::kNone);
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(std::equal(customer.begin(), customer.end(), memory.customerData.begin()));
  EXPECT_TRUE(std::equal(record.begin() + 1, record.end(), memory.countryData[4].begin() + 1));
  EXPECT_EQ(memory.countryData[0][1], 0) << "records the telephone did not send are reset";
  // Customer Data at most one frame of 154, Country Data sixteen of 138.
  EXPECT_EQ(observer.calls, (Calls{"start customer 1 158", "frame 1 0", "start country 16 2272",
                                   "frame 1 2130", "frame 2 1988"}));
  EXPECT_EQ(phone.endedExchanges, 1u);
}

// What the data itself shows to be wrong, beside what the line shows.
TEST_F(OperationCoreTest, AReadOfDataThatDoesNotFitSaysWhy) {
  Bytes record = Pattern(138, 9);
  record[0] = 2;
  Bytes recordAndAHalf(record.size() + 69);
  std::copy(record.begin(), record.end(), recordAndAHalf.begin());
  std::copy(record.begin(), record.begin() + 69, recordAndAHalf.begin() + 138);
  struct Script {
    const char* reason;
    std::function<void(ScriptedPhone&)> setUp;
  };
  const Script cases[] = {
      {"Customer Data ended after 40 of its 77 bytes",
       [](ScriptedPhone& p) { p.readFrames[1] = ScriptedPhone::Frames(Pattern(40, 1), 40, true); }},
      {"Country Data ended inside record 2",
       [&](ScriptedPhone& p) {
         p.readFrames[1] = ScriptedPhone::Frames(Pattern(77, 1), 77, true);
         p.readFrames[3] = ScriptedPhone::Frames(recordAndAHalf, 69, true);
       }},
      {"bad checksum in frame 1 of Customer Data",
       [](ScriptedPhone& p) {
         p.readFrames[1] = ScriptedPhone::Frames(Pattern(77, 1), 77, true);
         p.spoilsFirstChecksum = true;
       }},
      {"frame 1 of Customer Data ended after 79 of 158 bytes",
       [](ScriptedPhone& p) {
         p.readFrames[1] = ScriptedPhone::Frames(Pattern(77, 1), 77, true);
         p.cutsFirstFrame = true;
       }},
      {"unexpected byte 0xAA in Customer Data",
       [](ScriptedPhone& p) {
         p.readFrames[1] = ScriptedPhone::Frames(Pattern(77, 1), 77, true);
         p.strayBytes = {0xAA};
       }},
  };
  for (const Script& c : cases) {
    SCOPED_TRACE(c.reason);
    link.Display().ResetDisplay();
    ScriptedPhone fresh(clock, driver);
    c.setUp(fresh);
    const CustomerData before = memory.customerData;
    const OperationResult result = ReadOperation(link, memory, kReadAreas, observer);
    EXPECT_EQ(result.code, MessageCode::kReceiveError);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(memory.customerData, before);
    clock.AdvanceUs(10'000'000);
    driver.ClearWire();
  }
}

// A read that takes the texts too reads block 5 as Compare does; texts cut
// short would leave blanks in a whole snapshot, so they fail the read and
// memory keeps everything.
TEST_F(OperationCoreTest, ReadWithTheTextsTakesTheWholeTelephone) {
  const AreaSet whole{kAreaCustomerData, kAreaCountryData, kAreaAlternativeTexts};
  const Bytes customer = Pattern(77, 3);
  const Bytes texts = Pattern(720, 5);
  struct Case {
    const char* name;
    std::size_t textBytes;
    MessageCode code;
  };
  const Case cases[] = {
      {"all 720 bytes", 720, MessageCode::kNone},
      {"texts cut short", 719, MessageCode::kReceiveError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memory.customerData.fill(0xEE);
    memory.alternativeTexts.fill(0x30);
    ScriptedPhone fresh(clock, driver);
    RecordingObserver seen(fresh);
    fresh.readFrames[1] = ScriptedPhone::Frames(customer, 77, true);
    fresh.readFrames[5] = ScriptedPhone::Frames(std::span(texts).first(c.textBytes), 196, false);

    const OperationResult result = ReadOperation(link, memory, whole, seen);

    EXPECT_EQ(result.code, c.code);
    const bool taken = c.code == MessageCode::kNone;
    EXPECT_EQ(std::equal(texts.begin(), texts.end(), memory.alternativeTexts.begin()), taken);
    EXPECT_EQ(memory.customerData[0], taken ? customer[0] : 0xEE);
    EXPECT_NE(std::ranges::find(seen.calls, "start texts 4 736"), seen.calls.end());
    EXPECT_EQ(fresh.endedExchanges, 1u);
    clock.AdvanceUs(10'000'000);
  }
}

TEST_F(OperationCoreTest, ProgramCountsTheExactFramesOfEveryArea) {
  UseRecords({1, 6});
  const OperationResult result = ProgramOperation(link, memory, kProgramAreas, observer);

  EXPECT_EQ(result.code, MessageCode::kNone);
  ASSERT_EQ(phone.writtenBlocks.size(), 4u);
  EXPECT_EQ(phone.writtenBlocks[1].Data(true),
            Bytes(memory.countryData[1].begin(), memory.countryData[1].end()));
  EXPECT_EQ(phone.writtenBlocks[2].Data(true),
            Bytes(memory.countryData[6].begin(), memory.countryData[6].end()));
  // Two used records of two frames each; the texts as 196, 196, 196 and 132.
  EXPECT_EQ(observer.calls,
            (Calls{"start customer 1 158", "frame 1 0", "start country 4 568", "frame 1 426",
                   "frame 2 284", "frame 3 142", "frame 4 0", "start texts 4 736", "frame 1 536",
                   "frame 2 336", "frame 3 136", "frame 4 0"}));
}

TEST_F(OperationCoreTest, ProgramWithoutUsedRecordsStillAnnouncesCountryData) {
  const OperationResult result =
      ProgramOperation(link, memory, AreaSet{kAreaCountryData}, observer);
  EXPECT_EQ(result.code, MessageCode::kNone);
  EXPECT_TRUE(phone.writtenBlocks.empty());
  EXPECT_EQ(observer.calls, (Calls{"start country 0 0"}));
}

TEST_F(OperationCoreTest, CompareGivesItsVerdictsBeforeTheExchangeEnds) {
  struct Case {
    const char* name;
    std::vector<std::size_t> customerChanged;  // Customer Data bytes the telephone holds otherwise
    bool sendsRecord;
    const char* compared;
    std::optional<CompareDifference> difference;
    const char* programmed;  // the dates when the stamps differ
  };
  using enum OperationArea;
  const Case cases[] = {
      {"all match", {}, true, "compared match match match ended 0", std::nullopt, nullptr},
      {"customer differs",
       {56},
       true,
       "compared failed match match ended 0",
       CompareDifference{kCustomerData, std::nullopt, 56, 0xEE, 0xEF, 1},
       nullptr},
      // Bytes 57..60 say when the telephone was programmed, not what it holds.
      {"only the date stamp differs",
       {57, 58, 59, 60},
       true,
       "compared match match match ended 0",
       std::nullopt,
       "programmed 2024-06 in the file, 2035-17 in the telephone"},
      {"the date stamp and a byte after it",
       {58, 61},
       true,
       "compared failed match match ended 0",
       CompareDifference{kCustomerData, std::nullopt, 61, 0xEE, 0xEF, 1},
       "programmed 2024-06 in the file, 2025-06 in the telephone"},
      // A used record the telephone lacks: all of it differs but its slot byte.
      {"no Country record sent",
       {},
       false,
       "compared match failed match ended 0",
       CompareDifference{kCountryData, 2, 1, 0, std::nullopt, 137},
       nullptr},
  };
  UseRecords({2});
  const std::array<std::uint8_t, 4> stamp = {2, 4, 0, 6};
  std::ranges::copy(stamp, memory.customerData.begin() + 57);
  memory.countryData[2][0] = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPhone fresh(clock, driver);
    RecordingObserver seen(fresh);
    Bytes customer(memory.customerData.begin(), memory.customerData.end());
    for (const std::size_t byte : c.customerChanged) customer[byte] ^= 1;
    fresh.readFrames[1] = ScriptedPhone::Frames(customer, 77, true);
    if (c.sendsRecord) {
      fresh.readFrames[3] = ScriptedPhone::Frames(
          Bytes(memory.countryData[2].begin(), memory.countryData[2].end()), 69, true);
    }
    fresh.readFrames[5] = ScriptedPhone::Frames(
        Bytes(memory.alternativeTexts.begin(), memory.alternativeTexts.end()), 196, false);

    const CompareResult result = CompareOperation(link, memory, kCompareAreas, seen);

    EXPECT_EQ(result.code, MessageCode::kNone);
    EXPECT_EQ(result.verdicts.customerData, !c.difference || c.difference->area != kCustomerData);
    EXPECT_EQ(result.verdicts.countryData, c.sendsRecord);
    EXPECT_EQ(result.verdicts.alternativeTexts, true);
    EXPECT_EQ(result.verdicts.difference, c.difference);
    ASSERT_EQ(result.verdicts.programmed.has_value(), c.programmed != nullptr);
    if (c.programmed) {
      EXPECT_EQ(ProgrammedLine(*result.verdicts.programmed), c.programmed);
    }
    ASSERT_FALSE(seen.calls.empty());
    EXPECT_EQ(seen.calls.back(), c.compared);
    EXPECT_EQ(fresh.endedExchanges, 1u);
    clock.AdvanceUs(10'000'000);
  }
}

TEST(StampDateText, ShowsTheYearAndMonthTheStampHolds) {
  struct Case {
    std::array<std::uint8_t, 4> stamp;
    const char* text;
  };
  const Case cases[] = {
      {{2, 4, 0, 6}, "2024-06"}, {{0, 5, 1, 2}, "2005-12"},     {{9, 2, 0, 7}, "1992-07"},
      {{0, 0, 0, 0}, "2000-00"}, {{2, 0xEE, 1, 10}, "202?-1?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StampDateText(c.stamp), c.text);
  }
  EXPECT_EQ(ProgrammedLine(StampDates{{2, 4, 0, 6}, {2, 7, 0, 1}}),
            "programmed 2024-06 in the file, 2027-01 in the telephone");
}

TEST_F(OperationCoreTest, CompareOfOneAreaLeavesTheOthersWithoutVerdict) {
  phone.readFrames[5] = ScriptedPhone::Frames(Bytes(720, 16), 196, false);
  const CompareResult result =
      CompareOperation(link, memory, AreaSet{kAreaAlternativeTexts}, observer);
  EXPECT_EQ(result.code, MessageCode::kNone);
  EXPECT_FALSE(result.verdicts.customerData.has_value());
  EXPECT_FALSE(result.verdicts.countryData.has_value());
  EXPECT_EQ(result.verdicts.alternativeTexts, false);
  EXPECT_EQ(result.verdicts.difference,
            (CompareDifference{OperationArea::kAlternativeTexts, std::nullopt, 0, 0x30, 16, 720}));
  EXPECT_EQ(observer.calls, (Calls{"start texts 4 736", "frame 1 536", "frame 2 336", "frame 3 136",
                                   "frame 4 0", "compared - - failed ended 0"}));
}

TEST_F(OperationCoreTest, EsnGivesItsDigits) {
  const Bytes digits = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  struct Case {
    const char* name;
    std::size_t answered;  // digits the telephone gives
    MessageCode code;
    std::string esn;
  };
  const Case cases[] = {
      {"all eleven", 11, MessageCode::kNone, "01234567890"},
      {"silent after three", 3, MessageCode::kReceiveError, "012"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPhone fresh(clock, driver);
    fresh.onOtherByte = [&fresh, &digits, &c, next = std::size_t{0}](std::uint8_t byte) mutable {
      if (byte == 199) fresh.Send({7});
      if ((byte == 160 || byte == 229) && next < c.answered) fresh.Send({digits[next++]});
    };
    RecordingObserver seen(fresh);
    const EsnResult result = EsnOperation(link, seen);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.esn, c.esn);
    EXPECT_EQ(seen.calls, (Calls{"start esn 0 0"}));
    EXPECT_EQ(fresh.endedExchanges, 1u);
    clock.AdvanceUs(10'000'000);
  }
}

// The telephone's display while the program works: a byte from `next`
// every `byteUs`, until `forUs` have passed.
void StreamDisplay(VirtualClock& clock, MemorySerialDriver& driver,
                   std::function<std::uint8_t()> next, std::uint64_t byteUs, std::uint64_t forUs) {
  struct Stream {
    VirtualClock& clock;
    MemorySerialDriver& driver;
    std::function<std::uint8_t()> next;
    std::uint64_t byteUs;
    std::uint64_t endUs;
    void Schedule(const std::shared_ptr<Stream>& self) {
      if (clock.NowUs() + byteUs > endUs) return;
      clock.ScheduleIn(byteUs, [self] {
        self->driver.Deliver({self->next()});
        self->Schedule(self);
      });
    }
  };
  auto stream = std::make_shared<Stream>(
      Stream{clock, driver, std::move(next), byteUs, clock.NowUs() + forUs});
  stream->Schedule(stream);
}

TEST_F(OperationCoreTest, DisplayPausesCannotHoldAnExchange) {
  const std::string flooded = "the telephone sent display pauses for more than 10 s";
  constexpr std::uint64_t kFullRateUs = 1000;  // a line without a baud rate
  constexpr std::uint64_t kSixtyASecondUs = 16667;
  // The ESN exchange's own time-outs come to about 15 s; each of its four
  // waits that feed the display may add 10 s of pauses.
  constexpr std::uint64_t kMostSeconds = 15 + 4 * 10;
  struct Case {
    const char* name;
    Bytes pattern;  // sent round and round; empty: random bytes
    std::uint64_t byteUs;
    MessageCode code;
    bool reasonIsFlood;
    std::uint64_t mostSeconds;
  };
  const Case cases[] = {
      {"; at full rate", {';'}, kFullRateUs, MessageCode::kReceiveError, true, 11},
      {";: at full rate", {';', ':'}, kFullRateUs, MessageCode::kReceiveError, true, 11},
      {"; at 50 a second", {';'}, 20000, MessageCode::kReceiveError, true, 11},
      {"random bytes at full rate", {}, kFullRateUs, MessageCode::kReceiveError, true, 11},
      {"random bytes at 60 a second",
       {},
       kSixtyASecondUs,
       MessageCode::kNoResponse,
       false,
       kMostSeconds},
  };
  clock.limitUs += std::size(cases) * 120'000'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.Port().ClosePort();
    ASSERT_TRUE(link.Port().OpenPort(1));
    link.Display().ResetDisplay();
    ScriptedPhone fresh(clock, driver);
    fresh.esnDigits = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    std::mt19937 random(7402);
    std::size_t position = 0;
    StreamDisplay(
        clock, driver,
        [&] {
          if (c.pattern.empty()) return static_cast<std::uint8_t>(random());
          return c.pattern[position++ % c.pattern.size()];
        },
        c.byteUs, 60'000'000);
    const std::uint64_t startUs = clock.NowUs();
    const EsnResult result = EsnOperation(link, observer);
    const std::uint64_t tookUs = clock.NowUs() - startUs;
    EXPECT_EQ(result.code, c.code) << result.reason;
    if (c.reasonIsFlood) {
      EXPECT_EQ(result.reason, flooded);
    }
    EXPECT_LE(tookUs, c.mostSeconds * 1'000'000) << tookUs;
    clock.AdvanceUs(61'000'000);  // the stream has ended
  }
}

TEST_F(OperationCoreTest, PausesWithinTheBoundKeepTheirLength) {
  // Four long pauses (10 s) wait in the queue before test mode: all slept,
  // the exchange then goes on as ever.
  driver.Deliver({';', ';', ';', ';'});
  phone.esnDigits = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  const std::uint64_t startUs = clock.NowUs();
  const EsnResult result = EsnOperation(link, observer);
  EXPECT_EQ(result.code, MessageCode::kNone) << result.reason;
  EXPECT_EQ(result.esn, "01234567890");
  EXPECT_GE(clock.NowUs() - startUs, 10'000'000u);
}

TEST_F(OperationCoreTest, ExportReceivesTheRecordsAndTheirLines) {
  // Entry 5, TAXI, 0123456789; entry 17 without digits, blank name.
  const Bytes taxi = {0, 5, 0, 10, 161, 35, 69, 103, 137, 36, 17, 41, 25, 16, 16, 16, 16};
  const Bytes empty17 = {1, 1, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16};
  phone.readFrames[0] = {taxi, empty17};
  phone.typeAnswer = {0x07, 0x07, 0x07};  // type 5 is accepted here

  const ShortNumberReceipt result = ExportOperation(link, observer);

  EXPECT_EQ(result.code, MessageCode::kNone);
  EXPECT_EQ(result.records.records, 2u);
  EXPECT_EQ(Bytes(result.records.Used().begin(), result.records.Used().end()), [&] {
    Bytes both = taxi;
    both.insert(both.end(), empty17.begin(), empty17.end());
    return both;
  }());
  EXPECT_EQ(std::string(result.lines[4].begin(), result.lines[4].end()),
            "05 TAXI                           0123456789");
  EXPECT_EQ(std::string(result.lines[16].begin(), result.lines[16].end()),
            "17" + std::string(42, ' '));
  // At most 99 records of 28 bytes.
  EXPECT_EQ(observer.calls, (Calls{"start short numbers 99 3168", "frame 1 3147", "frame 2 3131"}));
}

TEST_F(OperationCoreTest, ImportAndClearSendOneFramePerRecord) {
  ShortNumberBuffer two;
  ASSERT_TRUE(AppendShortNumberRecord(two, ShortNumberLine{"5", "0123456789", "TAXI"}));
  ASSERT_TRUE(AppendShortNumberRecord(two, ShortNumberLine{"17", "", ""}));
  struct Case {
    const char* name;
    std::function<OperationResult(RecordingObserver&)> run;
    std::size_t records;
    Calls firstCalls;
  };
  const Case cases[] = {
      {"import",
       [&](RecordingObserver& seen) { return ImportOperation(link, two, seen); },
       2,
       {"start short numbers 2 37", "frame 1 16", "frame 2 0"}},
      {"clear",
       [&](RecordingObserver& seen) { return ClearOperation(link, seen); },
       99,
       {"start short numbers 99 1584", "frame 1 1568"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPhone fresh(clock, driver);
    RecordingObserver seen(fresh);
    const OperationResult result = c.run(seen);
    EXPECT_EQ(result.code, MessageCode::kNone);
    ASSERT_EQ(fresh.writtenBlocks.size(), 1u);
    EXPECT_EQ(fresh.writtenBlocks[0].frames.size(), c.records);
    EXPECT_TRUE(fresh.writtenBlocks[0].ended);
    ASSERT_EQ(seen.calls.size(), c.records + 1);
    EXPECT_EQ(Calls(seen.calls.begin(), seen.calls.begin() + c.firstCalls.size()), c.firstCalls);
    EXPECT_EQ(seen.calls.back(), "frame " + std::to_string(c.records) + " 0");
    clock.AdvanceUs(10'000'000);
  }
  EXPECT_EQ(EmptyShortNumbers().size, 99u * 12u);
}

// Every operation against a telephone that fails at each step: the code,
// whether the exchange began, and that nothing was announced before it did.
// A device that goes away before test mode or before the type's answer
// blames neither the telephone's silence nor its type.
TEST_F(OperationCoreTest, AnExchangeWhoseDeviceWentAwayIsAReceiveError) {
  struct Case {
    const char* name;
    std::uint8_t unplugOn;  // the byte whose sending pulls the adapter
    MessageCode designed;   // what the same silence gives on a present device
  };
  const Case cases[] = {
      {"before test mode", kTestModeCommand, MessageCode::kNoResponse},
      {"before the type's answer", kTypeQueryCommand, MessageCode::kWrongTelephone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.Port().ClosePort();
    ASSERT_TRUE(link.Port().OpenPort(1));
    link.Display().ResetDisplay();
    ScriptedPhone fresh(clock, driver);
    const auto answer = driver.onSend;
    driver.onSend = [&, answer](std::uint8_t byte) {
      if (byte == c.unplugOn) driver.Unplug(1);
      answer(byte);
    };
    const OperationResult result = ReadOperation(link, memory, kReadAreas, observer);
    EXPECT_TRUE(link.Port().DeviceLost());
    EXPECT_EQ(result.code, MessageCode::kReceiveError) << "not " << static_cast<int>(c.designed);
    EXPECT_FALSE(result.started);
  }
  EXPECT_EQ(LostDeviceReason("/dev/ttyUSB0"), "/dev/ttyUSB0 went away (unplugged?)");
}

TEST_F(OperationCoreTest, EveryOperationReportsWhereTheExchangeFailed) {
  ShortNumberBuffer one;
  ASSERT_TRUE(AppendShortNumberRecord(one, ShortNumberLine{"1", "1", "A"}));
  struct Operation {
    const char* name;
    std::function<OperationResult(OperationObserver&)> run;
    bool acceptsTypeFive;
    MessageCode blockFailure;  // the code when the handshake goes unanswered
    const char* blockReason;   // and the reason given
  };
  const Operation operations[] = {
      {"read", [&](OperationObserver& o) { return ReadOperation(link, memory, kReadAreas, o); },
       false, MessageCode::kUnexpectedResponse,
       "no answer to the read handshake for Customer Data"},
      {"program",
       [&](OperationObserver& o) { return ProgramOperation(link, memory, kProgramAreas, o); },
       false, MessageCode::kUnexpectedResponse,
       "no answer to the write handshake for Customer Data"},
      {"compare",
       [&](OperationObserver& o) {
         return OperationResult(CompareOperation(link, memory, kCompareAreas, o));
       },
       false, MessageCode::kUnexpectedResponse,
       "no answer to the read handshake for Customer Data"},
      {"esn", [&](OperationObserver& o) { return OperationResult(EsnOperation(link, o)); }, false,
       MessageCode::kReceiveError, "no ESN answer"},
      {"export", [&](OperationObserver& o) { return OperationResult(ExportOperation(link, o)); },
       true, MessageCode::kUnexpectedResponse, "no answer to the read handshake for Short Numbers"},
      {"import", [&](OperationObserver& o) { return ImportOperation(link, one, o); }, true,
       MessageCode::kUnexpectedResponse, "no answer to the write handshake for Short Numbers"},
      {"clear", [&](OperationObserver& o) { return ClearOperation(link, o); }, true,
       MessageCode::kUnexpectedResponse, "no answer to the write handshake for Short Numbers"},
  };
  struct Failure {
    const char* name;
    std::function<void(ScriptedPhone&)> script;
  };
  const Failure failures[] = {
      {"no test mode", [](ScriptedPhone& p) { p.answersTestMode = false; }},
      {"type 5",
       [](ScriptedPhone& p) {
         p.typeAnswer = {0x07, 0x07, 0x07};
       }},
      {"type 4",
       [](ScriptedPhone& p) {
         p.typeAnswer = {0x04, 0x04, 0x04};
       }},
      {"handshake unanswered", [](ScriptedPhone& p) { p.acknowledgesHandshake = false; }},
  };
  for (const Operation& op : operations) {
    for (const Failure& failure : failures) {
      SCOPED_TRACE(std::string(op.name) + ", " + failure.name);
      link.Display().ResetDisplay();  // no "TEST INPUT" left from the case before
      ScriptedPhone fresh(clock, driver);
      failure.script(fresh);
      RecordingObserver seen(fresh);
      const OperationResult result = op.run(seen);
      const std::string f = failure.name;
      if (f == "no test mode") {
        EXPECT_EQ(result.code, MessageCode::kNoResponse);
        EXPECT_EQ(result.reason, "no byte came back");
        EXPECT_TRUE(result.noByteBack);
        EXPECT_FALSE(result.started);
        EXPECT_EQ(fresh.endedExchanges, 0u);
        EXPECT_TRUE(seen.calls.empty());
      } else if (f == "type 4" || (f == "type 5" && !op.acceptsTypeFive)) {
        EXPECT_EQ(result.code, MessageCode::kWrongTelephone);
        EXPECT_EQ(result.reason, std::string("the telephone answered type ") + f.back() +
                                     "; this needs " +
                                     (op.acceptsTypeFive ? "type 5 or 6" : "type 6"));
        EXPECT_FALSE(result.started);
        EXPECT_EQ(fresh.endedExchanges, 1u);
        EXPECT_TRUE(seen.calls.empty());
      } else if (f == "handshake unanswered") {
        EXPECT_EQ(result.code, op.blockFailure);
        EXPECT_EQ(result.reason, op.blockReason);
        EXPECT_FALSE(result.noByteBack);
        EXPECT_TRUE(result.started);
        EXPECT_EQ(fresh.endedExchanges, 1u);
        EXPECT_EQ(seen.calls.size(), 1u) << "the first area began, no frame went through";
      } else {
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.code == MessageCode::kNone, result.reason.empty()) << result.reason;
      }
      clock.AdvanceUs(10'000'000);
      driver.ClearWire();
    }
  }
}

}  // namespace
}  // namespace type7402
