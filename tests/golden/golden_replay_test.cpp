// Every telephone operation against the scripted telephone, clean and under
// each fault that touches it, compared with its recording in fixtures/. The
// recordings hold only what can be seen from outside: the bytes on the line
// with their virtual times, the message shown, the results shown, the
// memory image and the file written. With TYPE7402_GOLDEN_RECORD=1 the test
// writes the recordings instead of comparing them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "golden_bench.h"
#include "golden_recording.h"
#include "messages/message_code.h"

namespace type7402::golden {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// The telephone: what it holds, and the faults it can show.

struct TelephoneContent {
  Bytes customer;
  std::vector<Bytes> countryRecords;  // the records it holds, in slot order
  Bytes texts;
  std::vector<Bytes> shortNumbers;  // one record each, in entry order
  Bytes esn;
};

// The memory image the operations start from (all but Read): Country records
// 0 and 2 in use.
void FillImage(MemoryImage& memory) {
  for (std::size_t i = 0; i < kCustomerDataSize; ++i) {
    memory.customerData[i] = static_cast<std::uint8_t>(20 + i);
  }
  memory.customerData[0] = kCountryRecordInUse;
  memory.customerData[5] = kCountryRecordInUse;
  for (std::size_t r = 0; r < kCountryRecordCount; ++r) {
    for (std::size_t i = 1; i < kCountryRecordSize; ++i) {
      memory.countryData[r][i] = static_cast<std::uint8_t>(r * 31 + i * 7);
    }
  }
  for (std::size_t i = 0; i < kAlternativeTextsSize; ++i) {
    memory.alternativeTexts[i] = static_cast<std::uint8_t>(16 + (i * 5) % 32);
  }
}

// Memory that differs from everything the telephone holds, for Read.
void FillBlank(MemoryImage& memory) {
  memory.customerData.fill(0xEE);
  for (auto& record : memory.countryData) std::fill(record.begin() + 1, record.end(), 0xEE);
  memory.alternativeTexts.fill(0x30);
}

// Short-number records: entry (two nibbles), digit count (two nibbles), the
// digits two a byte (0 as 10), eight name codes.
const Bytes kHome = {0, 3, 0, 5, 0x12, 0x34, 0x50, 24, 31, 29, 21, 16, 16, 16, 16};
const Bytes kTaxi = {0, 5, 0, 10, 161, 35, 69, 103, 137, 36, 17, 41, 25, 16, 16, 16, 16};
const Bytes kAse = {1, 1, 0, 1, 0x90, 44, 35, 21, 60, 16, 16, 16, 16};

Bytes ShortNumberRecord(unsigned entry, std::string_view digits) {
  Bytes record = {static_cast<std::uint8_t>(entry / 16 % 16), static_cast<std::uint8_t>(entry % 16),
                  static_cast<std::uint8_t>(digits.size() / 16),
                  static_cast<std::uint8_t>(digits.size() % 16)};
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    auto code = [&](std::size_t at) -> std::uint8_t {
      if (at >= digits.size()) return 0;
      const int digit = digits[at] - '0';
      return static_cast<std::uint8_t>(digit == 0 ? 10 : digit);
    };
    record.push_back(static_cast<std::uint8_t>(code(i) * 16 + code(i + 1)));
  }
  for (std::uint8_t name : {24, 31, 29, 21, 16, 16, 16, 16}) record.push_back(name);  // HOME
  return record;
}

// The telephone holds the start image, its used records only.
TelephoneContent StandardTelephone() {
  MemoryImage image;
  FillImage(image);
  TelephoneContent content;
  content.customer.assign(image.customerData.begin(), image.customerData.end());
  for (std::size_t r = 0; r < kCountryRecordCount; ++r) {
    if (image.CountryRecordUsed(r)) {
      content.countryRecords.emplace_back(image.countryData[r].begin(), image.countryData[r].end());
    }
  }
  content.texts.assign(image.alternativeTexts.begin(), image.alternativeTexts.end());
  content.shortNumbers = {kHome, kTaxi, kAse};
  content.esn = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  return content;
}

enum class Fault {
  kClean,
  kSilent,               // never enters test mode
  kWrongType,            // answers the type query with type 4
  kNoHandshakeAck,       // acknowledges no read or write handshake
  kBadChecksum,          // the first frame of every block it sends has a wrong checksum
  kNoFrameAck,           // acknowledges no frame it receives
  kCutFrame,             // the first frame of every block it sends stops half way
  kGarbage,              // stray bytes before every frame, end byte and acknowledge
  kOversize,             // every block it sends holds more than the program takes
  kBadSlot,              // the first Country record it sends names slot 8
  kEntryZero,            // the short numbers start with a record for entry 0
  kEntryOver99,          // the short numbers start with a record for entry 100
  kLongNumber,           // the short numbers start with a record of 33 digits
  kDiffers,              // the date stamp, a Country byte and a text byte differ from memory
  kEsnSelectUnanswered,  // the ESN selects go unanswered
  kEsnDigitsStop,        // the ESN stops after three digits
};

struct FaultName {
  Fault fault;
  const char* name;
};
constexpr FaultName kFaultNames[] = {
    {Fault::kClean, "clean"},
    {Fault::kSilent, "silent"},
    {Fault::kWrongType, "wrong-type"},
    {Fault::kNoHandshakeAck, "no-handshake-ack"},
    {Fault::kBadChecksum, "bad-checksum"},
    {Fault::kNoFrameAck, "no-frame-ack"},
    {Fault::kCutFrame, "cut-frame"},
    {Fault::kGarbage, "garbage"},
    {Fault::kOversize, "oversize"},
    {Fault::kBadSlot, "bad-slot"},
    {Fault::kEntryZero, "entry-zero"},
    {Fault::kEntryOver99, "entry-over-99"},
    {Fault::kLongNumber, "long-number"},
    {Fault::kDiffers, "differs"},
    {Fault::kEsnSelectUnanswered, "select-unanswered"},
    {Fault::kEsnDigitsStop, "digits-stop"},
};

std::string NameOf(Fault fault) {
  for (const FaultName& entry : kFaultNames) {
    if (entry.fault == fault) return entry.name;
  }
  return "unnamed";
}

void ApplyFault(Fault fault, TelephoneContent& content, ScriptedPhone& phone) {
  switch (fault) {
    case Fault::kClean:
      break;
    case Fault::kSilent:
      phone.answersTestMode = false;
      break;
    case Fault::kWrongType:
      phone.typeAnswer = {0x04, 0x04, 0x04};
      break;
    case Fault::kNoHandshakeAck:
      phone.acknowledgesHandshake = false;
      break;
    case Fault::kBadChecksum:
      phone.spoilsFirstChecksum = true;
      break;
    case Fault::kNoFrameAck:
      phone.acknowledgesFrames = false;
      break;
    case Fault::kCutFrame:
      phone.cutsFirstFrame = true;
      break;
    case Fault::kGarbage:
      phone.strayBytes = {0x55, 0xAA, 0xFF};
      break;
    case Fault::kOversize: {
      content.customer.push_back(0);
      for (std::uint8_t slot = 0; content.countryRecords.size() <= kCountryRecordCount; ++slot) {
        Bytes extra(kCountryRecordSize, 0);
        extra[0] = slot % kCountryRecordCount;
        content.countryRecords.push_back(extra);
      }
      content.texts.push_back(kPhoneBlank);
      // Records of 32 digits (28 bytes) until they overflow the program's
      // 99 x 44 bytes: 156 of them.
      content.shortNumbers.clear();
      for (unsigned i = 0; i < 156; ++i) {
        content.shortNumbers.push_back(
            ShortNumberRecord(i % 99 + 1, "01234567890123456789012345678901"));
      }
      break;
    }
    case Fault::kBadSlot:
      if (content.countryRecords.empty()) content.countryRecords.emplace_back(kCountryRecordSize);
      content.countryRecords.front()[0] = 8;
      break;
    case Fault::kEntryZero:
      content.shortNumbers.insert(content.shortNumbers.begin(), ShortNumberRecord(0, "0123"));
      break;
    case Fault::kEntryOver99:
      content.shortNumbers.insert(content.shortNumbers.begin(), ShortNumberRecord(100, "0123"));
      break;
    case Fault::kLongNumber:
      content.shortNumbers.insert(content.shortNumbers.begin(),
                                  ShortNumberRecord(50, "012345678901234567890123456789012"));
      break;
    case Fault::kDiffers:
      // The stamp tells when the telephone was programmed: Customer Data
      // still matches.
      content.customer[kDateStampOffset] ^= 1;
      content.countryRecords.back()[kCountryRecordSize - 1] ^= 1;
      content.texts[0] ^= 1;
      break;
    case Fault::kEsnSelectUnanswered:
      phone.answersEsnSelect = false;
      break;
    case Fault::kEsnDigitsStop:
      content.esn.resize(3);
      break;
  }
}

// The blocks as the telephone sends them: Customer Data and Alternative
// Texts in frames of 196 line bytes, each Country record in two frames, one
// short-number record a frame.
void LoadTelephone(const TelephoneContent& content, ScriptedPhone& phone) {
  phone.readFrames[kAreaCustomerData] = ScriptedPhone::Frames(content.customer, 98, true);
  auto& country = phone.readFrames[kAreaCountryData];
  for (const Bytes& record : content.countryRecords) {
    for (Bytes& frame : ScriptedPhone::Frames(record, 69, true)) country.push_back(frame);
  }
  phone.readFrames[kAreaAlternativeTexts] = ScriptedPhone::Frames(content.texts, 196, false);
  phone.readFrames[kAreaShortNumbers] = content.shortNumbers;
  phone.esnDigits = content.esn;
}

// ---------------------------------------------------------------------------
// What the screen showed.

// The message whose lines all stood on the last screen that showed one.
std::pair<MessageCode, std::string> FinalMessage(const std::vector<std::string>& screens) {
  for (auto screen = screens.rbegin(); screen != screens.rend(); ++screen) {
    MessageCode best = MessageCode::kNone;
    std::size_t bestLines = 0;
    for (unsigned code = 1; code <= 255; ++code) {
      const auto lines = MessageLines(static_cast<MessageCode>(code));
      const bool all = !lines.empty() && std::all_of(lines.begin(), lines.end(), [&](auto line) {
        return screen->find(line) != std::string::npos;
      });
      if (all && lines.size() > bestLines) {
        best = static_cast<MessageCode>(code);
        bestLines = lines.size();
      }
    }
    if (best != MessageCode::kNone) {
      std::string text;
      for (std::string_view line : MessageLines(best))
        text += (text.empty() ? "" : " ") + std::string(line);
      return {best, text};
    }
  }
  return {MessageCode::kNone, "(none)"};
}

// Each row of `screen` that holds `start`, from there to the box's frame.
std::vector<std::string> RowsFrom(const std::string& screen, std::string_view start) {
  std::vector<std::string> rows;
  std::size_t at = 0;
  while ((at = screen.find(start, at)) != std::string::npos) {
    std::size_t end = at;
    while (end < screen.size() && screen[end] != '\n' &&
           static_cast<std::uint8_t>(screen[end]) < 0x80) {
      ++end;
    }
    std::string row = screen.substr(at, end - at);
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
    at = end;
  }
  return rows;
}

std::string LastScreen(const GoldenBench& bench) {
  return bench.keyboard.screens.empty() ? std::string() : bench.keyboard.screens.back();
}

// ---------------------------------------------------------------------------
// The operations, one adapter each: how the technician drives it (the keys,
// the answers to its questions) and what it showed besides its message.

constexpr const char* kShortNumberFile = "SHORTN1.TXT";
constexpr std::string_view kEarlierExport = "earlier contents\r\n";
constexpr std::string_view kImportFile = "03 HOME 12345\r\n05 TAXI 0123456789\r\n12 \x86se 5\r\n";

std::vector<std::string> RunRead(GoldenBench& bench) {
  bench.keyboard.Push({kKeyEnter});  // closes the error box, if one opens
  bench.app->ReadPhone(kReadAreas);
  return {};
}

std::vector<std::string> RunProgram(GoldenBench& bench) {
  bench.keyboard.Type("y");
  bench.keyboard.Push({kKeyEnter});
  bench.app->ProgramPhone(kProgramAreas);
  return {};
}

std::vector<std::string> RunCompare(GoldenBench& bench) {
  bench.keyboard.Push({kKeyEnter});  // closes the verdicts or the error box
  bench.app->ComparePhone(kCompareAreas);
  std::vector<std::string> shown;
  const std::string screen = LastScreen(bench);
  for (const char* area : {"Customer Data", "Country Data", "Alter. Texts"}) {
    for (const char* verdict : {" match", " failed"}) {
      for (std::string& row : RowsFrom(screen, std::string(area) + verdict)) shown.push_back(row);
    }
  }
  return shown;
}

std::vector<std::string> RunEsn(GoldenBench& bench) {
  bench.keyboard.Push({kKeyEnter});
  bench.app->ShowEsn();
  std::vector<std::string> shown;
  const std::string screen = LastScreen(bench);
  for (const char* start : {"The ESN", "Dec. :", "Hex. :"}) {
    for (std::string& row : RowsFrom(screen, start)) shown.push_back(row);
  }
  return shown;
}

std::vector<std::string> RunExport(GoldenBench& bench) {
  bench.dir.Put(kShortNumberFile, kEarlierExport);
  bench.app->FileNames().startup = false;
  bench.keyboard.Push({kKeyEnter});  // the offered name
  bench.keyboard.Type("y");          // overwrite the earlier file
  bench.keyboard.Push({kKeyEnter});  // closes the error box, if one opens
  bench.app->ExportShortNumbers();
  return {};
}

std::vector<std::string> RunImport(GoldenBench& bench) {
  bench.dir.Put(kShortNumberFile, kImportFile);
  bench.app->FileNames().startup = false;
  bench.keyboard.Push({kKeyEnter, kKeyEnter});  // the offered name, the error box
  bench.app->ImportShortNumbers();
  return {};
}

std::vector<std::string> RunClear(GoldenBench& bench) {
  bench.keyboard.Type("y");
  bench.keyboard.Push({kKeyEnter});
  bench.app->ClearShortNumbers();
  return {};
}

struct Operation {
  const char* name;
  std::vector<std::string> (*run)(GoldenBench&);
  bool blankMemory;         // start from memory unlike the telephone
  const char* writtenFile;  // the file it writes, or nullptr
  std::vector<Fault> faults;
};

const std::vector<Operation>& Operations() {
  using F = Fault;
  static const std::vector<Operation> operations = {
      {"read",
       RunRead,
       true,
       nullptr,
       {F::kClean, F::kSilent, F::kWrongType, F::kNoHandshakeAck, F::kBadChecksum, F::kCutFrame,
        F::kGarbage, F::kOversize, F::kBadSlot}},
      {"program",
       RunProgram,
       false,
       nullptr,
       {F::kClean, F::kSilent, F::kWrongType, F::kNoHandshakeAck, F::kNoFrameAck, F::kGarbage}},
      {"compare",
       RunCompare,
       false,
       nullptr,
       {F::kClean, F::kDiffers, F::kSilent, F::kWrongType, F::kNoHandshakeAck, F::kBadChecksum,
        F::kCutFrame, F::kGarbage, F::kOversize, F::kBadSlot}},
      {"esn",
       RunEsn,
       false,
       nullptr,
       {F::kClean, F::kSilent, F::kWrongType, F::kEsnSelectUnanswered, F::kEsnDigitsStop}},
      {"export",
       RunExport,
       false,
       kShortNumberFile,
       {F::kClean, F::kSilent, F::kWrongType, F::kNoHandshakeAck, F::kBadChecksum, F::kCutFrame,
        F::kGarbage, F::kOversize, F::kEntryZero, F::kEntryOver99, F::kLongNumber}},
      {"import",
       RunImport,
       false,
       nullptr,
       {F::kClean, F::kSilent, F::kWrongType, F::kNoHandshakeAck, F::kNoFrameAck, F::kGarbage}},
      {"clear",
       RunClear,
       false,
       nullptr,
       {F::kClean, F::kSilent, F::kWrongType, F::kNoHandshakeAck, F::kNoFrameAck, F::kGarbage}},
  };
  return operations;
}

// ---------------------------------------------------------------------------
// One case: an operation against a telephone with one fault.

struct GoldenCase {
  const Operation* operation = nullptr;
  Fault fault = Fault::kClean;

  std::string FileName() const {
    return std::string(operation->name) + "-" + NameOf(fault) + ".txt";
  }
};

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.FileName(); }

std::vector<GoldenCase> AllCases() {
  std::vector<GoldenCase> cases;
  for (const Operation& operation : Operations()) {
    for (Fault fault : operation.faults) cases.push_back({&operation, fault});
  }
  return cases;
}

GoldenRecording Record(const GoldenCase& c) {
  GoldenBench bench;
  EXPECT_TRUE(bench.opened) << "COM1 of the in-memory line did not open";
  TelephoneContent content = StandardTelephone();
  ApplyFault(c.fault, content, bench.phone);
  LoadTelephone(content, bench.phone);
  if (c.operation->blankMemory) {
    FillBlank(bench.app->Memory());
  } else {
    FillImage(bench.app->Memory());
  }

  GoldenRecording recording;
  recording.operation = c.operation->name;
  recording.telephone = NameOf(c.fault);
  recording.shown = c.operation->run(bench);

  std::vector<GoldenRecording::WireByte> toTelephone;
  for (const auto& sent : bench.driver.wire) {
    toTelephone.push_back({GoldenRecording::Direction::kToTelephone, sent.atUs, sent.byte});
  }
  std::vector<GoldenRecording::WireByte> toProgram;
  for (const auto& sent : bench.phone.sent) {
    toProgram.push_back({GoldenRecording::Direction::kToProgram, sent.atUs, sent.byte});
  }
  recording.wire = MergeStreams(toTelephone, toProgram);
  const auto [code, text] = FinalMessage(bench.keyboard.screens);
  recording.messageCode = static_cast<std::uint8_t>(code);
  recording.messageText = text;

  const MemoryImage& memory = bench.app->Memory();
  recording.memory.push_back(
      {"customer-data", Bytes(memory.customerData.begin(), memory.customerData.end())});
  for (std::size_t r = 0; r < kCountryRecordCount; ++r) {
    recording.memory.push_back({"country-record-" + std::to_string(r),
                                Bytes(memory.countryData[r].begin(), memory.countryData[r].end())});
  }
  recording.memory.push_back(
      {"alternative-texts", Bytes(memory.alternativeTexts.begin(), memory.alternativeTexts.end())});
  if (c.operation->writtenFile != nullptr) {
    recording.file =
        GoldenRecording::File{c.operation->writtenFile, bench.dir.Get(c.operation->writtenFile)};
  }
  return recording;
}

// ---------------------------------------------------------------------------
// Replay and record.

const std::filesystem::path kFixtures =
    std::filesystem::path(TYPE7402_SOURCE_DIR) / "tests" / "golden" / "fixtures";

bool RecordMode() {
  const char* value = std::getenv("TYPE7402_GOLDEN_RECORD");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

std::optional<std::string> ReadFixture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GoldenReplayTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenReplayTest, MatchesItsRecording) {
  const GoldenCase& c = GetParam();
  const std::string actual = Record(c).Render();
  const std::filesystem::path path = kFixtures / c.FileName();
  if (RecordMode()) {
    std::filesystem::create_directories(kFixtures);
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  const std::optional<std::string> expected = ReadFixture(path);
  ASSERT_TRUE(expected) << "no recording " << path
                        << "; TYPE7402_GOLDEN_RECORD=1 writes it (see tests/golden/README.md)";
  const std::string difference = DescribeDifference(*expected, actual);
  EXPECT_TRUE(difference.empty()) << path.filename().string() << " differs from this run:\n"
                                  << difference;
}

INSTANTIATE_TEST_SUITE_P(Operations, GoldenReplayTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& testInfo) {
                           std::string name = testInfo.param.FileName();
                           name.resize(name.size() - 4);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A recording no case makes any more would go unchecked: record mode
// removes it, a replay names it.
TEST(GoldenFixturesTest, EveryRecordingBelongsToACase) {
  std::set<std::string> expected;
  for (const GoldenCase& c : AllCases()) expected.insert(c.FileName());
  std::vector<std::string> stale;
  for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
    const std::string name = entry.path().filename().string();
    if (expected.contains(name)) continue;
    if (RecordMode()) {
      std::filesystem::remove(entry.path());
    } else {
      stale.push_back(name);
    }
  }
  EXPECT_TRUE(stale.empty()) << "recordings without a case: " << ::testing::PrintToString(stale);
}

}  // namespace
}  // namespace type7402::golden
