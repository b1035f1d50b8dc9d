// Framed block transfer: what goes on the wire, what is stored, every result.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

#include "link/link_fixture.h"

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Repeat(const Bytes& pattern, std::size_t times) {
  Bytes bytes;
  for (std::size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), pattern.begin(), pattern.end());
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// A short-number record with `digits` digits: entry, digit count, the digits
// two to a byte, eight name codes.
Bytes Record(std::uint8_t entry, std::uint8_t digits) {
  // Entry and digit count are each split into two bytes, high nibble first: 11 digits become 0x00,
  // 0x0B.
  Bytes record{static_cast<std::uint8_t>(entry >> 4), static_cast<std::uint8_t>(entry & 15),
               static_cast<std::uint8_t>(digits >> 4), static_cast<std::uint8_t>(digits & 15)};
  // An odd digit count rounds up to a whole byte. 11 digits take 6 bytes, so that record is 4 + 6
  // + 8 = 18 bytes long, a length the pause tests rely on.
  record.insert(record.end(), (digits + 1) / 2, 0x12);
  record.insert(record.end(), 8, 17);
  return record;
}

// The two handshakes differ in the third byte alone: 0xC2 announces a write, 0xC1 a read.
const Bytes kWriteHandshake = {0xCB, 0xC9, 0xC2, 0xCC};
const Bytes kReadHandshake = {0xCB, 0xC9, 0xC1, 0xCC};

// Writes the first `count` bytes of `data`; `last` keeps the whole result.
TransferCode WriteWith(PhoneLink& link, TransferResult& last, std::uint8_t blockId, bool nibble,
                       std::uint16_t maxFrame, const Bytes& data, std::uint16_t count) {
  // The span refers to the caller's data without copying it, so data must outlive the call and
  // count must not exceed its size. The null hook means that nobody is told about completed
  // frames.
  last = link.Protocol().WriteBlock(
      WriteRequest{blockId, nibble, maxFrame, std::span(data).first(count), nullptr});
  return last.code;
}

TransferCode ReadWith(PhoneLink& link, TransferResult& last, std::uint8_t blockId, bool nibble,
                      std::span<std::uint8_t> into) {
  last = link.Protocol().ReadBlock(ReadRequest{blockId, nibble, into, nullptr});
  return last.code;
}

// A line of its own with COM1 open, for table rows that need a fresh start.
struct FreshLine {
  // An ASSERT macro returns from the function and cannot be used in a constructor, so a failed
  // opening is recorded and the row goes on.
  FreshLine() { EXPECT_TRUE(link.Port().OpenPort(1)); }

  // Members are built in this order and destroyed in reverse. The driver needs the clock and the
  // link needs both through services, so the link must stay below them.
  VirtualClock clock;
  MemorySerialDriver driver{clock};
  const Services services{.serial = &driver, .clock = &clock};
  PhoneLink link{services};
  TransferResult last;
};

class BlockTransferTest : public LinkTest {
 protected:
  TransferCode Write(std::uint8_t blockId, bool nibble, std::uint16_t maxFrame, const Bytes& data,
                     std::uint16_t count) {
    return WriteWith(link, last, blockId, nibble, maxFrame, data, count);
  }
  TransferCode Write(std::uint8_t blockId, bool nibble, std::uint16_t maxFrame, const Bytes& data) {
    // Sends the whole vector. The count has 16 bits, so data must stay below 65536 bytes.
    return Write(blockId, nibble, maxFrame, data, static_cast<std::uint16_t>(data.size()));
  }
  TransferCode Read(std::uint8_t blockId, bool nibble, std::span<std::uint8_t> into) {
    return ReadWith(link, last, blockId, nibble, into);
  }

  // The complete result of the latest transfer, so that tests can compare the code in one line and
  // look at bytes and frames afterwards.
  TransferResult last;
};

// In nibble mode each data byte travels as two, high nibble first, so 77 bytes make a frame of 154
// = 0x9A, announced as 0x09, 0x0A. The checksum is the sum of length and data bytes modulo 256: 9
// + 10 + 77 * 3 = 250 = 0xFA, again sent as two nibbles.
TEST_F(BlockTransferTest, CustomerDataGoesAsOneFrameOf154) {
  ScriptedPhone phone(clock, driver);
  Bytes data(77, 0x12);
  EXPECT_EQ(Write(1, 1, 196, data), TransferCode::kDone);
  EXPECT_EQ(
      driver.SentBytes(),
      Join(
          {kWriteHandshake, {0x01}, {0x09, 0x0A}, Repeat({0x01, 0x02}, 77), {0x0F, 0x0A}, {0xBD}}));
  EXPECT_EQ(last.frames, 1);
  // Counts data bytes, not the 154 bytes on the wire.
  EXPECT_EQ(last.bytes, 77);
  ASSERT_EQ(phone.writtenBlocks.size(), 1u);
  EXPECT_EQ(phone.writtenBlocks[0].Data(true), data);
  EXPECT_EQ(clock.DelayedMs(), 0u);
}

// maxFrame counts wire bytes, so 138 leaves room for 69 data bytes and the record of 138 splits in
// half. The first frame sums to 8 + 10 + 3 + 68 * 15 = 1041 = 0x411, of which 0x11 is sent; the
// second gives 1053 = 0x41D, sent as 0x1D.
TEST_F(BlockTransferTest, CountryRecordGoesAsTwoFramesOf138) {
  ScriptedPhone phone(clock, driver);
  Bytes record = Join({{0x03}, Bytes(137, 0xA5)});
  EXPECT_EQ(Write(3, 1, 138, record), TransferCode::kDone);
  EXPECT_EQ(driver.SentBytes(), Join({kWriteHandshake,
                                      {0x03},
                                      {0x08, 0x0A, 0x00, 0x03},
                                      Repeat({0x0A, 0x05}, 68),
                                      {0x01, 0x01},
                                      {0x08, 0x0A},
                                      Repeat({0x0A, 0x05}, 69),
                                      {0x01, 0x0D},
                                      {0xBD}}));
  EXPECT_EQ(last.frames, 2);
  EXPECT_EQ(phone.writtenBlocks.at(0).Data(true), record);
}

TEST_F(BlockTransferTest, AlternativeTextsGoAsFramesOf196And132) {
  ScriptedPhone phone(clock, driver);
  Bytes texts(720, 16);
  EXPECT_EQ(Write(5, 0, 196, texts), TransferCode::kDone);
  // 196 is 0xC4. The sum is 12 + 4 + 196 * 16 = 3152 = 0xC50, so the checksum is 0x50. The
  // remainder of 720 - 3 * 196 = 132 bytes makes the shorter fourth frame.
  const Bytes full = Join({{0x0C, 0x04}, Bytes(196, 0x10), {0x05, 0x00}});
  EXPECT_EQ(driver.SentBytes(), Join({kWriteHandshake,
                                      {0x05},
                                      full,
                                      full,
                                      full,
                                      {0x08, 0x04},
                                      Bytes(132, 0x10),
                                      {0x04, 0x0C},
                                      {0xBD}}));
  EXPECT_EQ(last.frames, 4);  // maxFrame is halved only in nibble mode
  EXPECT_EQ(last.bytes, 720);
  EXPECT_EQ(phone.writtenBlocks.at(0).Data(false), texts);
}

TEST_F(BlockTransferTest, ShortNumberRecordIsOneFrameAndAPause) {
  ScriptedPhone phone(clock, driver);
  Bytes record = {0x00, 0x05, 0x00, 0x0B, 0x12, 0x34, 0x56, 0x78, 0x9A,
                  0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
  EXPECT_EQ(Write(0, 0, 44, record), TransferCode::kDone);
  EXPECT_EQ(driver.SentBytes(),
            Join({kWriteHandshake, {0x00}, {0x01, 0x02}, record, {0x07, 0x05}, {0xBD}}));
  // The pause is the delay factor times the bytes missing to 30, in milliseconds. With the default
  // factor 18 and a record of 18 bytes that is 18 * 12 = 216.
  EXPECT_EQ(clock.DelayedMs(), 216u);
  // The pause lies between the acknowledge and the end byte.
  const auto& wire = driver.wire;
  // The last two bytes sent are the end of the checksum and the end byte, so the gap between them
  // contains the pause.
  EXPECT_GE(wire.back().atUs - wire[wire.size() - 2].atUs, 216000u);
}

// Each short-number record is a frame of its own and gets its own pause. Records of 13 and 22
// bytes with factor 10 wait 10 * 17 and 10 * 8 ms, 250 ms in all. At 30 bytes the difference is 0
// and there is no pause.
TEST_F(BlockTransferTest, PauseAfterShortFrames) {
  struct Case {
    const char* name;
    std::uint8_t factor;
    Bytes records;
    std::uint64_t pauseMs;
  };
  const Case cases[] = {
      {"18 bytes, default factor", 18, Record(1, 11), 18 * 12},
      {"factor 0: no pause", 0, Record(1, 11), 0},
      {"factor 99", 99, Record(1, 11), 99 * 12},
      {"29 bytes", 18, Record(1, 34), 18 * 1},
      {"30 bytes: none", 18, Record(1, 36), 0},
      {"two records", 10, Join({Record(1, 1), Record(2, 20)}), 10 * (17 + 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The delay factor stays set in the link and the clock adds up its delays, so a shared line
    // would mix the rows.
    FreshLine line;
    ScriptedPhone phone(line.clock, line.driver);
    line.link.Protocol().SetDelayFactor(c.factor);
    Bytes data = c.records;
    EXPECT_EQ(WriteWith(line.link, line.last, 0, false, 44, data,
                        static_cast<std::uint16_t>(data.size())),
              TransferCode::kDone);
    EXPECT_EQ(line.clock.DelayedMs(), c.pauseMs);
    EXPECT_EQ(line.driver.SentBytes().back(), 0xBD);
    EXPECT_EQ(phone.writtenBlocks.at(0).Data(false), data);
  }
}

TEST_F(BlockTransferTest, WriteResults) {
  struct Case {
    const char* name;
    std::uint8_t blockId;
    bool nibble;
    std::uint16_t maxFrame;
    Bytes data;
    // A separate count allows the row that offers 10 bytes but asks for none to be sent.
    std::int32_t count;  // -1: all of data
    bool handshakeAcknowledged;
    bool framesAcknowledged;
    TransferCode result;
    // Shows how far a write got. After a data error the bad frame is not started and no end byte
    // follows, while good frames before it have already gone out.
    Bytes sentAfterHandshake;  // from the block number on
  };
  const Bytes record11 = Record(0x05, 11);
  // The data errors arise in several ways. 70 digits make a record of 47 bytes against a maxFrame
  // of 44. A digit count of 0x10 needs 4 + 8 + 8 = 20 bytes where 6 are given. A maxFrame of 1
  // halves to 0 in nibble mode. A frame of 300 does not fit the two length nibbles, which end at
  // 0xFF.
  const Case cases[] = {
      {"nothing to send", 5, 0, 196, Bytes(10, 16), 0, true, true, TransferCode::kDone, {0x05}},
      {"handshake not acknowledged",
       1,
       1,
       196,
       Bytes(77, 0),
       -1,
       false,
       true,
       TransferCode::kNoHandshake,
       {}},
      {"frame not acknowledged",
       5,
       0,
       196,
       Bytes(3, 0x41),
       -1,
       true,
       false,
       TransferCode::kTransmitError,
       {0x05, 0x00, 0x03, 0x41, 0x41, 0x41, 0x0C, 0x06}},
      {"record longer than maxFrame",
       0,
       0,
       44,
       Record(1, 70),
       -1,
       true,
       true,
       TransferCode::kWriteDataError,
       {0x00}},
      {"record running past the end of the data", 0, 0, 44, Join({Record(1, 1), {0x00, 0x02}}), -1,
       true, true, TransferCode::kWriteDataError,
       Join({{0x00, 0x00, 0x0D}, Record(1, 1), {0x0A, 0x09}})},
      {"record whose digit count says more than there is",
       0,
       0,
       44,
       Bytes{0x00, 0x01, 0x01, 0x00, 0x12, 0x34},
       -1,
       true,
       true,
       TransferCode::kWriteDataError,
       {0x00}},
      {"maxFrame 0", 5, 0, 0, Bytes(10, 16), -1, true, true, TransferCode::kWriteDataError, {0x05}},
      {"maxFrame 1 in nibble mode",
       1,
       1,
       1,
       Bytes(10, 0),
       -1,
       true,
       true,
       TransferCode::kWriteDataError,
       {0x01}},
      {"frame longer than a frame can be",
       5,
       0,
       300,
       Bytes(300, 16),
       -1,
       true,
       true,
       TransferCode::kWriteDataError,
       {0x05}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPhone phone(clock, driver);
    // The two switches fail separate stages: without the first the block number is never sent,
    // without the second the write stops after one complete frame.
    phone.acknowledgesHandshake = c.handshakeAcknowledged;
    phone.acknowledgesFrames = c.framesAcknowledged;
    TakeSent();
    Bytes data = c.data;
    const auto count = static_cast<std::uint16_t>(c.count < 0 ? data.size() : c.count);
    EXPECT_EQ(Write(c.blockId, c.nibble, c.maxFrame, data, count), c.result);
    // The handshake goes out in every row, even when the arguments are bad, because the data is
    // examined after the telephone has acknowledged.
    EXPECT_EQ(TakeSent(), Join({kWriteHandshake, c.sentAfterHandshake}));
    // A frame without an acknowledge does not count, although all its bytes were sent.
    if (c.result == TransferCode::kTransmitError) {
      EXPECT_EQ(last.bytes, 0);
      EXPECT_EQ(last.frames, 0);
    }
    link.Protocol().WaitTicks(100);  // the phone's last answers pass into the display
  }
}

TEST_F(BlockTransferTest, TimeOutsOfAWrite) {
  ScriptedPhone phone(clock, driver);
  phone.acknowledgesHandshake = false;
  Bytes data(10, 16);
  std::uint64_t start = Now();
  EXPECT_EQ(Write(5, 0, 196, data), TransferCode::kNoHandshake);
  EXPECT_EQ(Now() - start, 9u);

  phone.acknowledgesHandshake = true;
  phone.acknowledgesFrames = false;
  start = Now();
  EXPECT_EQ(Write(5, 0, 196, data), TransferCode::kTransmitError);
  // An unanswered frame is given far more time than an unanswered handshake, 85 ticks against 9.
  EXPECT_EQ(Now() - start, 85u);  // the handshake is answered before the first tick ends
}

TEST_F(BlockTransferTest, ReadsFromLiteralFrames) {
  struct Case {
    const char* name;
    std::uint8_t nibble;
    Bytes frame;  // what the telephone sends after the block number
    TransferCode result;
    Bytes stored;
    bool acknowledged;
  };
  // The checksum covers the received bytes as they are, before nibbles are joined: 0x02 + 0x1F +
  // 0x2F = 0x50 is accepted. The odd frame has a valid sum of 5 + 1 + 2 + 3 + 4 + 5 = 0x14, so it
  // is acknowledged, but its fifth nibble has no partner and is not stored.
  const Case cases[] = {
      {"nibble frame",
       1,
       {0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x0E},
       TransferCode::kDone,
       {0x12, 0x34},
       true},
      {"plain frame",
       0,
       {0x00, 0x03, 0x41, 0x42, 0x43, 0x0C, 0x09},
       TransferCode::kDone,
       {0x41, 0x42, 0x43},
       true},
      {"odd nibble frame loses its last byte",
       1,
       {0x00, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x01, 0x04},
       TransferCode::kDone,
       {0x12, 0x34},
       true},
      {"nibble bytes above 15",
       1,
       {0x00, 0x02, 0x1F, 0x2F, 0x05, 0x00},
       TransferCode::kDone,
       {0xFF},
       true},
      {"empty frame", 0, {0x00, 0x00, 0x00, 0x00}, TransferCode::kDone, {}, true},
      {"second length byte 0x10",
       1,
       {0x00, 0x10, 0x01, 0x02},
       TransferCode::kReceiveError,
       {},
       false},
      {"first byte neither nibble nor end",
       1,
       {0x10, 0x00, 0x01, 0x00},
       TransferCode::kReceiveError,
       {},
       false},
      {"checksum low nibble off by one",
       1,
       {0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x0F},
       TransferCode::kReceiveError,
       {},
       false},
      {"checksum high nibble wrong",
       1,
       {0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x01, 0x0E},
       TransferCode::kReceiveError,
       {},
       false},
      {"checksum byte not a nibble",
       0,
       {0x00, 0x01, 0xFF, 0x10, 0x00},
       TransferCode::kReceiveError,
       {},
       false},
      {"frame cut short", 1, {0x00, 0x04, 0x01, 0x02}, TransferCode::kReceiveError, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshLine line;
    std::size_t sent = 0;
    // Answers hang on the number of bytes sent. Four complete the handshake, the fifth is the
    // block number and releases the frame, and the sixth can only be the reader's acknowledge,
    // which brings the end byte. A rejected frame never gets to the sixth.
    line.driver.onSend = [&](std::uint8_t) {
      ++sent;
      // The short delay makes the reader really wait for its answer instead of finding it already
      // queued.
      const std::uint64_t answerUs = line.clock.NowUs() + 20000;
      if (sent == 4) line.driver.DeliverAt(answerUs, {0xBB});
      if (sent == 5) line.driver.DeliverAt(answerUs, c.frame);
      if (sent == 6) line.driver.DeliverAt(answerUs, {0xBD});
    };
    Bytes into(8, 0xEE);
    EXPECT_EQ(ReadWith(line.link, line.last, 1, c.nibble, into), c.result);
    // A rejected frame leaves both counts at 0, even if its data bytes had arrived.
    EXPECT_EQ(line.last.bytes, c.result == TransferCode::kDone ? c.stored.size() : 0u);
    EXPECT_EQ(line.last.frames, c.result == TransferCode::kDone ? 1 : 0);
    EXPECT_TRUE(std::equal(c.stored.begin(), c.stored.end(), into.begin()));
    const Bytes expectedWire =
        Join({kReadHandshake, {0x01}, c.acknowledged ? Bytes{0xBB} : Bytes{}});
    EXPECT_EQ(line.driver.SentBytes(), expectedWire);
  }
}

TEST_F(BlockTransferTest, ReadResultsWithoutFrames) {
  struct Case {
    const char* name;
    Bytes answer;  // after the handshake
    TransferCode result;
    std::uint64_t ticks;
  };
  const Case cases[] = {
      {"end byte at once", {0xBB, 0xBD}, TransferCode::kDone, 0},
      {"acknowledged but no frame", {0xBB}, TransferCode::kReceiveError, 9},
      {"handshake not acknowledged", {}, TransferCode::kNoHandshake, 9},
      {"wrong acknowledge", {0xBD}, TransferCode::kNoHandshake, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    replies.clear();
    sentTotal = 0;
    TakeSent();
    // In the first row 0xBD arrives together with the acknowledge, before the block number is
    // sent. The reader must not discard waiting bytes at that point, or it would time out instead
    // of finishing in 0 ticks.
    if (!c.answer.empty()) ReplyAfter(4, c.answer);
    Bytes into(77, 0xEE);
    const std::uint64_t start = Now();
    EXPECT_EQ(Read(1, 1, into), c.result);
    // In the last row 0xBD stands where 0xBB is expected. It does not end the wait early, so the
    // full 9 ticks pass as with no answer at all.
    EXPECT_EQ(Now() - start, c.ticks);
    EXPECT_EQ(last.bytes, 0);
    EXPECT_EQ(last.frames, 0);
    // The fill value proves that a read without frames leaves the destination untouched.
    EXPECT_EQ(into, Bytes(77, 0xEE));
    // The block number follows only an acknowledged handshake.
    const Bytes expected =
        c.result == TransferCode::kNoHandshake ? kReadHandshake : Join({kReadHandshake, {0x01}});
    EXPECT_EQ(TakeSent(), expected);
    link.Protocol().WaitTicks(10);
  }
}

TEST_F(BlockTransferTest, ReadsEveryAreaSize) {
  struct Case {
    const char* name;
    std::uint8_t blockId;
    std::uint8_t nibble;
    std::size_t size;
    std::size_t perFrame;
    std::uint8_t frames;
  };
  // The frame counts follow from the sizes: 1104 / 69 = 16, and 720 bytes at 196 a frame need
  // three full frames and one of 132. An empty area sends no frame and is still a successful read.
  const Case cases[] = {
      {"Customer Data", 1, 1, 77, 77, 1},
      {"Country Data, two frames a record", 3, 1, 1104, 69, 16},
      {"Alternative Texts", 5, 0, 720, 196, 4},
      {"short numbers, empty", 0, 0, 0, 18, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPhone phone(clock, driver);
    Bytes area(c.size);
    // The step 13 is odd, so the values repeat only after 256 bytes. Neither 69 nor 196 is a
    // multiple of that, so a lost or swapped frame would show in the comparison.
    for (std::size_t i = 0; i < area.size(); ++i) area[i] = static_cast<std::uint8_t>(i * 13 + 7);
    phone.readFrames[c.blockId] = ScriptedPhone::Frames(area, c.perFrame, c.nibble == 1);
    // The four extra bytes lie outside the span handed to the read and must keep their fill value.
    Bytes into(c.size + 4, 0xEE);
    EXPECT_EQ(Read(c.blockId, c.nibble, std::span(into).first(c.size)), TransferCode::kDone);
    EXPECT_EQ(last.bytes, c.size);
    EXPECT_EQ(last.frames, c.frames);
    EXPECT_TRUE(std::equal(area.begin(), area.end(), into.begin()));
    EXPECT_EQ(Bytes(into.end() - 4, into.end()), Bytes(4, 0xEE));
  }
}

TEST_F(BlockTransferTest, ReadStopsAtTheCapacityOfItsDestination) {
  struct Case {
    const char* name;
    std::vector<std::size_t> frameSizes;
    std::size_t stored;
    std::uint8_t frames;
  };
  // A frame is taken whole or not at all. 40 + 38 = 78 is one byte too many for 77, so the first
  // frame stays and the second is refused, whereas 40 + 37 fits exactly. A full destination does
  // not end the read: one more byte is an error even after 77 good ones.
  const Case cases[] = {
      {"one frame too many bytes", {78}, 0, 0},
      {"second frame does not fit", {40, 38}, 40, 1},
      {"exactly full", {40, 37}, 77, 2},
      {"a frame after it is full", {77, 1}, 77, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPhone phone(clock, driver);
    std::vector<Bytes> frames;
    for (std::size_t size : c.frameSizes) {
      // Each size gets its own call because the helper cuts its data into equal frames, and these
      // tests need unequal ones.
      const auto more = ScriptedPhone::Frames(Bytes(size, 0x5A), size, true);
      frames.insert(frames.end(), more.begin(), more.end());
    }
    phone.readFrames[1] = frames;
    Bytes into(77 + 8, 0xEE);
    const TransferCode result = Read(1, 1, std::span(into).first(77));
    // The row that fills up and then meets another frame also stores 77 bytes, so the number of
    // accepted frames has to be compared too.
    const bool fits = c.stored == 77 && c.frameSizes.size() == c.frames;
    EXPECT_EQ(result, fits ? TransferCode::kDone : TransferCode::kReceiveError);
    EXPECT_EQ(last.bytes, c.stored);
    EXPECT_EQ(last.frames, c.frames);
    // Counting the pattern over the whole destination shows that no part of a refused frame was
    // written behind the accepted data.
    EXPECT_EQ(std::count(into.begin(), into.begin() + 77, 0x5A), static_cast<long>(c.stored));
    EXPECT_EQ(Bytes(into.begin() + 77, into.end()), Bytes(8, 0xEE));
    // Lets the remaining bytes of a refused frame go by before the next row uses the same line.
    link.Protocol().WaitTicks(200);
  }
}

TEST_F(BlockTransferTest, GarbageFromTheLineIsConsumedSafely) {
  // The fixed seed gives the same trials on every run with the same library, so a failing trial
  // number can be reproduced.
  std::mt19937 random(7402);
  std::uniform_int_distribution<int> byteValue(0, 255);
  std::uniform_int_distribution<int> length(0, 600);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    Bytes garbage(static_cast<std::size_t>(length(random)));
    for (std::uint8_t& b : garbage) {
      // Mostly nibbles so that frames get far; some of everything else.
      const int value = byteValue(random);
      // Values below 160, five in eight, are folded to 0..15; the rest stay above 15 and break a
      // frame where a nibble is required.
      b = static_cast<std::uint8_t>(value < 160 ? value % 16 : value);
    }
    replies.clear();
    sentTotal = 0;
    // A correct acknowledge comes first so that every trial gets past the handshake and the
    // garbage reaches the frame reader. That is why kNoHandshake is not among the results accepted
    // below.
    ReplyAfter(4, Join({{0xBB}, garbage}));
    Bytes into(40, 0xEE);
    // Block numbers run from 0 to 5. As 6 is even, the even ones are read plain and the odd ones
    // in nibble mode. The last 16 bytes of the buffer stay outside the span as a guard.
    const TransferCode result = Read(trial % 6, trial % 2, std::span(into).first(24));
    EXPECT_TRUE(result == TransferCode::kDone || result == TransferCode::kReceiveError);
    EXPECT_LE(last.bytes, 24u);
    EXPECT_EQ(Bytes(into.begin() + 24, into.end()), Bytes(16, 0xEE));
    link.Protocol().WaitTicks(2);
    // What the read left over goes to the display, which has to cope with arbitrary bytes and keep
    // its 32 characters. It also empties the line for the next trial.
    while (link.Display().PollDisplay()) {
    }
    EXPECT_EQ(link.Display().Line2Text().size(), 32u);
    driver.ClearWire();
  }
}

}  // namespace
}  // namespace type7402

namespace type7402 {
namespace {

// A stop asked for while a transfer runs ends it at the next frame boundary:
// the frame under way completes (a write awaits its acknowledge, a read sends
// it), then nothing more of the block goes out, not even the end byte.
TEST(BlockTransferStop, EndsAtTheNextFrameBoundary) {
  struct Case {
    const char* name;
    bool write;
    int stopAfterFrames;  // -1: asked for before the transfer starts
    TransferCode result;
    std::uint8_t frames;
  };
  const Case cases[] = {
      {"write: before the handshake", true, -1, TransferCode::kTransmitError, 0},
      {"write: after frame 1 of 4", true, 1, TransferCode::kTransmitError, 1},
      {"write: after the last frame, no end byte", true, 4, TransferCode::kTransmitError, 4},
      {"read: before the handshake", false, -1, TransferCode::kReceiveError, 0},
      {"read: frame 2 not acknowledged", false, 1, TransferCode::kReceiveError, 1},
  };
  // At 196 bytes a frame this makes four frames, so stopping after frame 4 tests the gap between
  // the last acknowledge and the end byte.
  const Bytes texts(720, 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshLine line;
    ScriptedPhone phone(line.clock, line.driver);
    phone.readFrames[5] = ScriptedPhone::Frames(texts, 196, false);
    // For -1 the flag is already set when the transfer starts; the hook can never match that
    // value, as its count begins at 1.
    std::atomic<bool> stop = c.stopAfterFrames < 0;
    line.link.Protocol().SetStopFlag(&stop);
    int frames = 0;
    const FrameHook hook = [&](std::uint8_t) {
      // The hook runs once per completed frame, inside the transfer, which places the stop exactly
      // between two frames.
      if (++frames == c.stopAfterFrames) stop = true;
    };
    Bytes into(720);
    const TransferResult result =
        c.write ? line.link.Protocol().WriteBlock(WriteRequest{5, false, 196, texts, hook})
                : line.link.Protocol().ReadBlock(ReadRequest{5, false, into, hook});
    // Whatever the telephone still sends in the meantime is left alone.
    line.clock.AdvanceUs(5000000);
    EXPECT_EQ(result.code, c.result);
    // Completed frames are still reported although the code is an error. Even with all four frames
    // acknowledged the write counts as failed, because the block was never ended.
    EXPECT_EQ(result.frames, c.frames);
    const Bytes sent = line.driver.SentBytes();
    if (c.stopAfterFrames < 0) {
      // A stop set beforehand must keep even the handshake off the wire.
      EXPECT_TRUE(sent.empty());
    } else if (c.write) {
      // Ends the test here on failure, since the next lines index the first block.
      ASSERT_EQ(phone.writtenBlocks.size(), 1u);
      EXPECT_EQ(phone.writtenBlocks[0].frames.size(), c.frames);
      EXPECT_FALSE(phone.writtenBlocks[0].ended);
      EXPECT_NE(sent.back(), kEndOfBlock);
    } else {
      // The handshake and block number, then one acknowledge per frame kept.
      EXPECT_EQ(sent, Join({kReadHandshake, {0x05}, Bytes(c.frames, kAcknowledge)}));
    }
  }
}

}  // namespace
}  // namespace type7402
