// A listener on the link sees every byte and what the link made of it.
#include "link/port/link_listener.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "link/protocol/phone_link.h"
#include "phone/operations/operation_core.h"
#include "platform/services.h"
#include "support/memory_serial_driver.h"
#include "support/scripted_phone.h"
#include "support/virtual_clock.h"

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Events = std::vector<std::string>;

// The events as text, display bytes collected apart.
class RecordingListener : public LinkListener {
 public:
  void ByteSent(std::uint8_t byte) override { sent.push_back(byte); }
  void ByteReceived(std::uint8_t byte) override { received.push_back(byte); }
  void Event(const LinkEvent& e) override {
    const std::string way = e.direction == LinkDirection::kToPhone ? ">" : "<";
    const std::string value = std::to_string(e.value);
    switch (e.kind) {
      case LinkEventKind::kTestModeRequest:
        events.push_back(way + "test mode");
        break;
      case LinkEventKind::kTestModeEntry:
        events.push_back(way + (e.ok ? "in test mode" : "no test mode"));
        break;
      case LinkEventKind::kTypeQuery:
        events.push_back(way + "type?");
        break;
      case LinkEventKind::kTypeAnswer:
        events.push_back(way + "type " + value + (e.ok ? "" : " undecided"));
        break;
      case LinkEventKind::kHandshake:
        events.push_back(way + "handshake " + value);
        break;
      case LinkEventKind::kHandshakeAcknowledge:
        events.push_back(way + (e.ok ? "ack" : "no ack"));
        break;
      case LinkEventKind::kFrame:
        events.push_back(way + "frame " + std::to_string(e.length) + (e.ok ? "" : " bad") +
                         (e.acknowledged ? " acked" : ""));
        break;
      case LinkEventKind::kEndByte:
        events.push_back(way + "end");
        break;
      case LinkEventKind::kEndOfExchange:
        events.push_back(way + "end of exchange");
        break;
      case LinkEventKind::kEsnByte:
        events.push_back(way + "esn " + value);
        break;
      case LinkEventKind::kDisplayByte:
        display.push_back(e.value);
        break;
      case LinkEventKind::kReceiveFault:
        break;
    }
  }

  Bytes sent;
  Bytes received;
  Bytes display;
  Events events;
};

class LinkListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(link.Port().OpenPort(1));
    link.Port().AddListener(&listener);
  }

  VirtualClock clock;
  MemorySerialDriver driver{clock};
  const Services services{.serial = &driver, .clock = &clock};
  ScriptedPhone phone{clock, driver};
  PhoneLink link{services};
  MemoryImage memory;
  OperationObserver quiet;
  RecordingListener listener;
};

TEST_F(LinkListenerTest, SeesEveryByteOfAProgram) {
  memory.customerData[2] = 12;  // Country record 1 is used
  ASSERT_EQ(ProgramOperation(link, memory, kProgramAreas, quiet).code, MessageCode::kNone);

  EXPECT_EQ(listener.sent, driver.SentBytes());
  Bytes phoneSent;
  for (const ScriptedPhone::SentByte& b : phone.sent) phoneSent.push_back(b.byte);
  EXPECT_EQ(listener.received, phoneSent);
  EXPECT_EQ(listener.display, ScriptedPhone::TestInputDisplay())
      << "only the display bytes went to the display";
  EXPECT_EQ(listener.events, (Events{">test mode",
                                     "<in test mode",
                                     ">type?",
                                     "<type 6",
                                     ">handshake 1",
                                     "<ack",
                                     ">frame 154 acked",
                                     ">end",
                                     ">handshake 3",
                                     "<ack",
                                     ">frame 138 acked",
                                     ">frame 138 acked",
                                     ">end",
                                     ">handshake 5",
                                     "<ack",
                                     ">frame 196 acked",
                                     ">frame 196 acked",
                                     ">frame 196 acked",
                                     ">frame 132 acked",
                                     ">end",
                                     ">end of exchange"}));
}

TEST_F(LinkListenerTest, SeesReadFramesAndWhatBecameOfThem) {
  struct Case {
    const char* name;
    std::function<void(ScriptedPhone&)> script;
    Events events;  // from the handshake on
  };
  const Bytes customer(77, 0x21);
  const Case cases[] = {
      {"intact frame, then the end byte",
       [&](ScriptedPhone& p) { p.readFrames[1] = ScriptedPhone::Frames(customer, 77, true); },
       {"<handshake 1", "<ack", "<frame 154 acked", "<end", ">end of exchange"}},
      {"handshake unanswered",
       [](ScriptedPhone& p) { p.acknowledgesHandshake = false; },
       {"<handshake 1", "<no ack", ">end of exchange"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.Display().ResetDisplay();
    ScriptedPhone fresh(clock, driver);
    c.script(fresh);
    listener.events.clear();
    ReadOperation(link, memory, AreaSet{kAreaCustomerData}, quiet);
    ASSERT_GE(listener.events.size(), 4u);
    EXPECT_EQ(Events(listener.events.begin() + 4, listener.events.end()), c.events);
    clock.AdvanceUs(10'000'000);
  }

  // A frame whose checksum is off goes unacknowledged.
  driver.onSend = nullptr;
  while (link.Display().PollDisplay()) {
  }
  listener.events.clear();
  driver.Deliver({0xBB});
  std::array<std::uint8_t, 8> into{};
  std::vector<std::uint8_t> bad = {0x00, 0x02, 0x01, 0x02, 0x00, 0x06};
  driver.DeliverAt(clock.NowUs() + 1000, bad);
  EXPECT_EQ(link.Protocol().ReadBlock(ReadRequest{1, true, into, nullptr}).code,
            TransferCode::kReceiveError);
  EXPECT_EQ(listener.events.back(), "<frame 2 bad");
}

TEST_F(LinkListenerTest, SeesTheEsnDialogue) {
  phone.onOtherByte = [this, next = std::uint8_t{0}](std::uint8_t byte) mutable {
    if (byte == 199) phone.Send({7});
    if (byte == 160 || byte == 229) phone.Send({next++});
  };
  const EsnResult result = EsnOperation(link, quiet);
  ASSERT_EQ(result.code, MessageCode::kNone);
  Events esn;
  for (const std::string& e : listener.events) {
    if (e.find("esn") != std::string::npos) esn.push_back(e);
  }
  Events expected = {">esn 203", ">esn 199", "<esn 7",   ">esn 199", "<esn 7",
                     ">esn 204", ">esn 47",  ">esn 160", "<esn 0"};
  for (int digit = 1; digit <= 10; ++digit) {
    expected.push_back(">esn 229");
    expected.push_back("<esn " + std::to_string(digit));
  }
  expected.push_back(">esn 0");
  expected.push_back(">esn 0");
  EXPECT_EQ(esn, expected);
  EXPECT_EQ(listener.sent, driver.SentBytes());
}

TEST_F(LinkListenerTest, WithoutAListenerNothingChanges) {
  link.Port().RemoveListener(&listener);
  memory.customerData[2] = 12;
  ASSERT_EQ(ProgramOperation(link, memory, kProgramAreas, quiet).code, MessageCode::kNone);
  EXPECT_TRUE(listener.sent.empty() && listener.received.empty() && listener.events.empty());
  EXPECT_EQ(phone.writtenBlocks.size(), 3u);
}

}  // namespace
}  // namespace type7402
