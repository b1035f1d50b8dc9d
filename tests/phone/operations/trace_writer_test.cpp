// A trace of the telephone operations: every byte once, in order, each line
// in the documented format, the events on the bytes they consist of.
#include "link/trace/trace_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "link/protocol/phone_link.h"
#include "link/trace/trace_merge.h"
#include "phone/operations/operation_core.h"
#include "platform/services.h"
#include "support/memory_serial_driver.h"
#include "support/scripted_phone.h"
#include "support/virtual_clock.h"

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps the lines, and the lines that broke the writer's promise that none
// earlier than its last NothingBefore would follow.
class StringSink : public TraceSink {
 public:
  void WriteLine(std::string_view line) override {
    if (TraceMerge::LineMs(line) < promisedMs) broken.emplace_back(line);
    text += line;
  }
  void NothingBefore(std::uint64_t ms) override {
    promisedMs = std::max(promisedMs, ms);
    ++promises;
  }
  std::string text;
  std::uint64_t promisedMs = 0;
  int promises = 0;
  std::vector<std::string> broken;
};

struct TraceLine {
  std::uint64_t ms = 0;
  std::string device;
  char dir = '-';
  Bytes bytes;
  std::string event;
};

// Every line must match the format; anything else fails the test.
std::vector<TraceLine> ParseTrace(const std::string& text, bool withDevice) {
  static const std::string kEvent =
      "testmode|testmode entered|timeout testmode|type|type answer=[0-9]+|timeout type|"
      "handshake (read|write) block=[0-9]+|ack|timeout ack|frame len=[0-9]+ sum=(ok|bad)|"
      "end|end exchange|esn|display";
  const std::regex line(std::string("([0-9]+)") + (withDevice ? " ([^ ]+)" : "()") +
                        " (([<>])((?: [0-9a-f]{2})+)(?: (" + kEvent + "))?|- (" + kEvent + "))");
  std::vector<TraceLine> lines;
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    std::smatch m;
    if (!std::regex_match(row, m, line)) {
      ADD_FAILURE() << "not a trace line: \"" << row << "\"";
      continue;
    }
    TraceLine parsed;
    parsed.ms = std::stoull(m[1]);
    parsed.device = m[2];
    if (m[4].matched) {
      parsed.dir = m[4].str()[0];
      std::istringstream hex(m[5]);
      std::string byte;
      while (hex >> byte)
        parsed.bytes.push_back(static_cast<std::uint8_t>(std::stoi(byte, nullptr, 16)));
      parsed.event = m[6];
    } else {
      parsed.event = m[9];
    }
    lines.push_back(parsed);
  }
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "whole lines only";
  return lines;
}

class TraceWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.Port().OpenPort(1));
    link.Port().AddListener(&writer);
  }
  void TearDown() override { link.Port().RemoveListener(&writer); }

  // The lines, after checking that they carry every byte once and in order
  // and that time never runs back.
  std::vector<TraceLine> Lines(bool withDevice = false) {
    writer.Finish();
    EXPECT_GT(sink.promises, 0);
    EXPECT_EQ(sink.broken, std::vector<std::string>{}) << "lines earlier than promised";
    std::vector<TraceLine> lines = ParseTrace(sink.text, withDevice);
    Bytes toPhone;
    Bytes fromPhone;
    std::uint64_t last = 0;
    for (const TraceLine& l : lines) {
      EXPECT_GE(l.ms, last) << "time runs back at " << l.ms;
      last = l.ms;
      Bytes& way = l.dir == '>' ? toPhone : fromPhone;
      way.insert(way.end(), l.bytes.begin(), l.bytes.end());
    }
    EXPECT_EQ(toPhone, driver.SentBytes());
    Bytes phoneSent;
    for (const ScriptedPhone::SentByte& b : phone.sent) {
      if (b.atUs <= clock.NowUs()) phoneSent.push_back(b.byte);
    }
    EXPECT_EQ(fromPhone, phoneSent);
    return lines;
  }

  // The lines other than display bytes, as "dir event/bytes" text.
  static std::vector<std::string> Protocol(const std::vector<TraceLine>& lines) {
    std::vector<std::string> out;
    for (const TraceLine& l : lines) {
      if (l.event == "display") continue;
      std::string text(1, l.dir);
      text += " " + (l.event.empty() ? "(" + std::to_string(l.bytes.size()) + " bytes)" : l.event);
      out.push_back(text);
    }
    return out;
  }

  VirtualClock clock;
  MemorySerialDriver driver{clock};
  const Services services{.serial = &driver, .clock = &clock};
  ScriptedPhone phone{clock, driver};
  PhoneLink link{services};
  MemoryImage memory;
  OperationObserver quiet;
  StringSink sink;
  TraceWriter writer{sink, [this] { return clock.NowUs() / 1000; }};
};

TEST_F(TraceWriterTest, AProgramLineByLine) {
  memory.customerData[2] = 12;  // Country record 1 is used
  ASSERT_EQ(ProgramOperation(link, memory, kProgramAreas, quiet).code, MessageCode::kNone);
  const std::vector<TraceLine> lines = Lines();

  EXPECT_EQ(Protocol(lines), (std::vector<std::string>{"> testmode",
                                                       "- testmode entered",
                                                       "> type",
                                                       "< type answer=6",
                                                       "> handshake write block=1",
                                                       "< ack",
                                                       "> (1 bytes)",
                                                       "> frame len=154 sum=ok",
                                                       "< ack",
                                                       "> end",
                                                       "> handshake write block=3",
                                                       "< ack",
                                                       "> (1 bytes)",
                                                       "> frame len=138 sum=ok",
                                                       "< ack",
                                                       "> frame len=138 sum=ok",
                                                       "< ack",
                                                       "> end",
                                                       "> handshake write block=5",
                                                       "< ack",
                                                       "> (1 bytes)",
                                                       "> frame len=196 sum=ok",
                                                       "< ack",
                                                       "> frame len=196 sum=ok",
                                                       "< ack",
                                                       "> frame len=196 sum=ok",
                                                       "< ack",
                                                       "> frame len=132 sum=ok",
                                                       "< ack",
                                                       "> end",
                                                       "> (1 bytes)",
                                                       "> end exchange"}));
  const std::map<std::string, Bytes> bytesOf = {
      {"testmode", {0xdf, 0xdf, 0xdf}},
      {"type", {0xab, 0xab, 0xab}},
      {"type answer=6", {0x0b, 0x0b, 0x0b}},
      {"handshake write block=1", {0xcb, 0xc9, 0xc2, 0xcc}},
      {"ack", {0xbb}},
      {"end", {0xbd}},
      {"end exchange", {0xcb, 0xc9, 0xc9, 0xcc, 0xcc}},
  };
  for (const TraceLine& l : lines) {
    SCOPED_TRACE(l.event);
    if (const auto known = bytesOf.find(l.event); known != bytesOf.end()) {
      EXPECT_EQ(l.bytes, known->second);
    } else if (l.event == "display") {
      EXPECT_EQ(l.bytes.size(), 1u);
    } else if (l.event.starts_with("frame")) {
      const std::size_t length = std::stoul(l.event.substr(10));
      ASSERT_EQ(l.bytes.size(), length + 4);
      EXPECT_EQ(16u * l.bytes[0] + l.bytes[1], length) << "the length nibbles lead the frame";
    }
  }
  EXPECT_EQ(phone.writtenBlocks.size(), 3u);
}

TEST_F(TraceWriterTest, AReadLineByLine) {
  const Bytes customer(77, 0x21);
  phone.readFrames[1] = ScriptedPhone::Frames(customer, 77, true);
  const Bytes country(100, 0x42);
  phone.readFrames[3] = ScriptedPhone::Frames(country, 50, true);
  ReadOperation(link, memory, kReadAreas, quiet);
  const std::vector<TraceLine> lines = Lines();
  std::vector<std::string> protocol = Protocol(lines);
  ASSERT_GE(protocol.size(), 4u);
  protocol.erase(protocol.begin(), protocol.begin() + 4);  // test mode and type, as above
  EXPECT_EQ(
      protocol,
      (std::vector<std::string>{
          "> handshake read block=1", "< ack", "> (1 bytes)", "< frame len=154 sum=ok", "> ack",
          "< end", "> handshake read block=3", "< ack", "> (1 bytes)", "< frame len=100 sum=ok",
          "> ack", "< frame len=100 sum=ok", "> ack", "< end", "> (1 bytes)", "> end exchange"}));
  const Bytes countryFrame =
      ScriptedPhone::LineFrame(ScriptedPhone::Frames(country, 50, true).front());
  std::size_t countryFrames = 0;
  for (const TraceLine& l : lines) {
    if (l.event == "handshake read block=3") {
      EXPECT_EQ(l.bytes, (Bytes{0xcb, 0xc9, 0xc1, 0xcc}));
    } else if (l.event == "frame len=100 sum=ok") {
      EXPECT_EQ(l.bytes, countryFrame);
      ++countryFrames;
    }
  }
  EXPECT_EQ(countryFrames, 2u);
}

TEST_F(TraceWriterTest, FailedFramesAndTimeouts) {
  struct Case {
    const char* name;
    std::function<void(ScriptedPhone&)> script;
    std::vector<std::string> fromHandshake;
    std::size_t frameBytes;  // of the failed frame's line; 0 for no frame
  };
  const Case cases[] = {
      {"checksum spoilt: all of it came, unacknowledged",
       [](ScriptedPhone& p) { p.spoilsFirstChecksum = true; },
       {"> handshake read block=1", "< ack", "> (1 bytes)", "< frame len=154 sum=bad",
        "> (1 bytes)", "> end exchange"},
       158},
      {"frame cut off half way: what came of it",
       [](ScriptedPhone& p) { p.cutsFirstFrame = true; },
       {"> handshake read block=1", "< ack", "> (1 bytes)", "< frame len=154 sum=bad",
        "> (1 bytes)", "> end exchange"},
       0},
      {"handshake unanswered",
       [](ScriptedPhone& p) { p.acknowledgesHandshake = false; },
       {"> handshake read block=1", "- timeout ack", "> (1 bytes)", "> end exchange"},
       0},
  };
  const Bytes customer(77, 0x21);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPhone fresh(clock, driver);
    fresh.readFrames[1] = ScriptedPhone::Frames(customer, 77, true);
    c.script(fresh);
    sink.text.clear();
    ReadOperation(link, memory, AreaSet{kAreaCustomerData}, quiet);
    writer.Finish();
    const std::vector<TraceLine> lines = ParseTrace(sink.text, false);
    std::vector<std::string> protocol = Protocol(lines);
    ASSERT_GE(protocol.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(protocol.begin() + 4, protocol.end()), c.fromHandshake);
    for (const TraceLine& l : lines) {
      if (l.event != "frame len=154 sum=bad") continue;
      if (c.frameBytes != 0) {
        EXPECT_EQ(l.bytes.size(), c.frameBytes);
      } else {
        EXPECT_LT(l.bytes.size(), 158u) << "a cut frame owns only what came";
        EXPECT_GT(l.bytes.size(), 2u);
      }
    }
    clock.AdvanceUs(10'000'000);
    while (link.Display().PollDisplay()) {
    }
  }
  // A written frame the telephone leaves unacknowledged.
  ScriptedPhone deaf(clock, driver);
  deaf.acknowledgesFrames = false;
  sink.text.clear();
  memory.customerData[2] = 0;
  ProgramOperation(link, memory, AreaSet{kAreaCustomerData}, quiet);
  writer.Finish();
  const std::vector<std::string> protocol = Protocol(ParseTrace(sink.text, false));
  ASSERT_GE(protocol.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(protocol.begin() + 4, protocol.end()),
            (std::vector<std::string>{"> handshake write block=1", "< ack", "> (1 bytes)",
                                      "> frame len=154 sum=ok", "- timeout ack", "> (1 bytes)",
                                      "> end exchange"}));
}

TEST_F(TraceWriterTest, TestModeAndTypeTimeoutsAndTheDeviceName) {
  StringSink named;
  TraceWriter com1(
      named, [this] { return clock.NowUs() / 1000; }, "/dev/ttyUSB0");
  link.Port().RemoveListener(&writer);
  link.Port().AddListener(&com1);
  phone.answersTestMode = false;
  ReadOperation(link, memory, kReadAreas, quiet);
  com1.Finish();
  const std::vector<TraceLine> lines = ParseTrace(named.text, true);
  ASSERT_FALSE(lines.empty());
  for (const TraceLine& l : lines) EXPECT_EQ(l.device, "/dev/ttyUSB0");
  const std::vector<std::string> protocol = Protocol(lines);
  EXPECT_EQ(protocol.front(), "> testmode");
  EXPECT_EQ(protocol[1], "- timeout testmode");
  const TraceLine& timeout = lines[1];
  EXPECT_GE(timeout.ms, lines[0].ms + 3000) << "the test-mode wait is about 3.3 s";

  named.text.clear();
  phone.answersTestMode = true;
  phone.typeAnswer = {0x05};
  clock.AdvanceUs(10'000'000);
  ReadOperation(link, memory, kReadAreas, quiet);
  com1.Finish();
  const std::vector<std::string> second = Protocol(ParseTrace(named.text, true));
  EXPECT_NE(std::find(second.begin(), second.end(), "< timeout type"), second.end());
  link.Port().RemoveListener(&com1);
}

}  // namespace
}  // namespace type7402
