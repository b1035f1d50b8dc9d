// The telnet framing of a remote serial line: 0xFF doubled, commands and
// COM-PORT subnegotiations split from the line's bytes whatever the reads,
// and the option negotiation answered without loops.
#include "platform/serial/telnet_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;

TelnetEvent Option(std::uint8_t verb, std::uint8_t option) {
  return TelnetEvent::Option(verb, option);
}
// The value is taken by copy and moved on, so a braced byte list in a table row can be passed
// straight in.
TelnetEvent ComPort(std::uint8_t command, Bytes value) {
  return TelnetEvent::ComPort(command, std::move(value));
}

// Of the data bytes only 0xFF is changed: the six input bytes hold three of them and become nine
// on the wire, while CR and NUL pass as they are.
TEST(TelnetCodecTest, EncodesDataOptionsAndComPortCommands) {
  Bytes wire;
  AppendTelnetData(Bytes{0x00, 0xFF, 0x0D, 0x00, 0xFF, 0xFF}, wire);
  EXPECT_EQ(wire, (Bytes{0x00, 0xFF, 0xFF, 0x0D, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));

  // The append functions add to the end of the buffer, so it is emptied between checks, and the
  // two calls below leave one joined byte string.
  wire.clear();
  AppendTelnetOption(telnet::kWill, telnet::kOptionComPort, wire);
  AppendComPortCommand(telnet::kSetBaudRate, BaudRateValue(600), wire);
  // The first three bytes are the option command. The subnegotiation then runs from 255, 250, 44
  // to 255, 240, with command 1 and the rate as four bytes, high byte first: 600 is 0x0258, so
  // 0x00, 0x00, 0x02, 0x58.
  EXPECT_EQ(wire, (Bytes{255, 251, 44, 255, 250, 44, 1, 0x00, 0x00, 0x02, 0x58, 255, 240}));

  // A value byte 0xFF is doubled inside the subnegotiation too.
  wire.clear();
  AppendComPortCommand(telnet::kSetBaudRate, BaudRateValue(0x0001FF00), wire);
  EXPECT_EQ(wire, (Bytes{255, 250, 44, 1, 0x00, 0x01, 0xFF, 0xFF, 0x00, 255, 240}));
  EXPECT_EQ(BaudRateOf(BaudRateValue(0x0001FF00)), 0x0001FF00U);
  // A value that is not four bytes long gives 0, although 0x02, 0x58 would read as 600.
  EXPECT_EQ(BaudRateOf(Bytes{0x02, 0x58}), 0U);
}

TEST(TelnetCodecTest, DecodesWhateverTheReadsSplit) {
  // Data bytes and events are collected in separate lists, so a row fixes the order within each
  // list but not where an event fell among the data bytes.
  struct Case {
    const char* name;
    Bytes wire;
    Bytes data;
    std::vector<TelnetEvent> events;
  };
  const Case cases[] = {
      {"plain bytes, CR NUL untouched", {'a', 0x0D, 0x00, 'b'}, {'a', 0x0D, 0x00, 'b'}, {}},
      {"doubled 0xFF is one data byte", {0xFF, 0xFF, 0xFF, 0xFF, 1}, {0xFF, 0xFF, 1}, {}},
      {"the server's opening",
       {255, 251, 3, 255, 253, 3, 255, 251, 1, 255, 254, 1, 255, 253, 0, 255, 251, 0, 255, 253, 44},
       {},
       {Option(251, 3), Option(253, 3), Option(251, 1), Option(254, 1), Option(253, 0),
        Option(251, 0), Option(253, 44)}},
      {"answer between data bytes",
       {'x', 255, 250, 44, 101, 0, 0, 2, 0x58, 255, 240, 'y'},
       {'x', 'y'},
       {ComPort(101, {0, 0, 2, 0x58})}},
      {"0xFF doubled inside a value",
       {255, 250, 44, 101, 0, 0xFF, 0xFF, 1, 2, 255, 240},
       {},
       {ComPort(101, {0, 0xFF, 1, 2})}},
      {"another option's subnegotiation is skipped",
       {255, 250, 24, 1, 2, 255, 240, 'z'},
       {'z'},
       {}},
      {"NOP and a stray SE are not data",
       {255, 241, 'q', 255, 240},
       {'q'},
       {TelnetEvent::OtherCommand(241)}},
      // IAC followed by a command inside a subnegotiation ends it.
      {"unterminated subnegotiation",
       {255, 250, 44, 112, 1, 255, 253, 0},
       {},
       {ComPort(112, {1}), Option(253, 0)}},
  };
  for (const Case& c : cases) {
    // Fed whole, then one byte a read: the same result.
    for (const bool byteAtATime : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteAtATime ? " (byte at a time)" : ""));
      // The decoder keeps its place in a command between calls to Feed, so each pass needs a fresh
      // one.
      TelnetDecoder decoder;
      Bytes data;
      std::vector<TelnetEvent> events;
      if (byteAtATime) {
        // Each read is a span over one byte. Feed appends to both lists, so after the loop they
        // hold the whole result, as in the single call below.
        for (const std::uint8_t byte : c.wire) decoder.Feed({&byte, 1}, data, events);
      } else {
        decoder.Feed(c.wire, data, events);
      }
      EXPECT_EQ(data, c.data);
      EXPECT_EQ(events, c.events);
    }
  }
}

// A thousand value bytes are offered to show that the decoder keeps a bounded number of them and
// still finds the end of the subnegotiation.
TEST(TelnetCodecTest, AnOverlongSubnegotiationIsCutNotGrown) {
  TelnetDecoder decoder;
  Bytes wire{255, 250, 44, 101};
  wire.insert(wire.end(), 1000, 7);
  wire.insert(wire.end(), {255, 240, 'a'});
  Bytes data;
  std::vector<TelnetEvent> events;
  decoder.Feed(wire, data, events);
  // This must stop the test on failure, since the next checks index the first event.
  ASSERT_EQ(events.size(), 1U);
  EXPECT_TRUE(events[0].cut);
  EXPECT_EQ(events[0].value.size(), TelnetDecoder::kMostSubnegotiation);
  // The closing 255, 240 is recognised even after the limit is reached; otherwise the 'a' would be
  // swallowed as part of the value.
  EXPECT_EQ(data, Bytes{'a'});
}

TEST(TelnetCodecTest, NegotiationAgreesOnceAndRefusesTheRest) {
  TelnetNegotiation negotiation;
  Bytes wire;
  // The opening offers WILL for options 0, 3 and 44 and asks DO for 0 and 3. Later grants of these
  // five are replies, and answering a reply could start a loop.
  negotiation.Start(wire);
  EXPECT_EQ(wire, (Bytes{255, 251, 0, 255, 251, 3, 255, 251, 44, 255, 253, 0, 255, 253, 3}));

  struct Step {
    const char* name;
    std::uint8_t verb;
    std::uint8_t option;
    Bytes answer;
  };
  // All steps act on one negotiation, so their order matters: the repeated grant is a repeat only
  // because the row before it was taken first.
  const Step steps[] = {
      // Grants of the client's own requests need no answer.
      {"DO BINARY granted", telnet::kDo, 0, {}},
      {"WILL BINARY granted", telnet::kWill, 0, {}},
      {"WILL SGA granted", telnet::kWill, 3, {}},
      {"a repeated grant changes nothing", telnet::kWill, 3, {}},
      {"WILL ECHO refused", telnet::kWill, 1, {255, 254, 1}},
      {"DONT ECHO: nothing to undo", telnet::kDont, 1, {}},
      {"DO TERMINAL-TYPE refused", telnet::kDo, 24, {255, 252, 24}},
      {"DO SGA granted", telnet::kDo, 3, {}},
      {"DO COM-PORT granted", telnet::kDo, 44, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    wire.clear();
    negotiation.Take(step.verb, step.option, wire);
    EXPECT_EQ(wire, step.answer);
  }
  // This needs both directions of option 0, granted by the DO and the WILL in the first two steps.
  EXPECT_TRUE(negotiation.BinaryBothWays());
  EXPECT_TRUE(negotiation.ComPortAccepted());
  EXPECT_EQ(negotiation.Refusal(), "");

  // Binary withdrawn later is answered and counts as refused.
  wire.clear();
  // Option 0 was in force by now, so WONT is a change and is acknowledged with DONT. The same WONT
  // as a first reply gets no answer, as the next test shows.
  negotiation.Take(telnet::kWont, 0, wire);
  EXPECT_EQ(wire, (Bytes{255, 254, 0}));
  EXPECT_FALSE(negotiation.BinaryBothWays());
  EXPECT_EQ(negotiation.Refusal(), "refuses binary transmission");
}

TEST(TelnetCodecTest, ARefusedRequestIsNamed) {
  struct Case {
    std::uint8_t verb;
    std::uint8_t option;
    std::string refusal;
  };
  const Case cases[] = {
      {telnet::kDont, 0, "refuses binary transmission"},
      {telnet::kWont, 0, "refuses binary transmission"},
      {telnet::kDont, 44, "refuses the COM-PORT option"},
      // Going ahead without SGA costs nothing on a binary line.
      {telnet::kWont, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    // A new negotiation for each case keeps an earlier refusal from showing up in a later one.
    TelnetNegotiation negotiation;
    Bytes wire;
    negotiation.Start(wire);
    // The opening requests are dropped here, so the check below sees just what Take appends.
    wire.clear();
    negotiation.Take(c.verb, c.option, wire);
    EXPECT_EQ(wire, Bytes{});  // the refusal of a request is not answered
    EXPECT_EQ(negotiation.Refusal(), c.refusal);
  }
}

}  // namespace
}  // namespace type7402
