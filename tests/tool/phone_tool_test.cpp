#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "phone_process.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kTestModeRequest = {0xDF, 0xDF, 0xDF};
const Bytes kTypeQuery = {0xAB, 0xAB, 0xAB};
const Bytes kReadHandshake = {0xCB, 0xC9, 0xC1, 0xCC};
const Bytes kWriteHandshake = {0xCB, 0xC9, 0xC2, 0xCC};
const Bytes kEndOfExchange = {0xBD, 0xCB, 0xC9, 0xC9, 0xCC, 0xCC};
constexpr std::uint8_t kAck = 0xBB;
constexpr std::uint8_t kEnd = 0xBD;

// "TEST INPUT" written into positions 23..32 of line 2 by the escapes 105
// down to 96, with the text codes of its letters.
const Bytes kTestInputEscapes = {105, 36, 104, 21, 103, 35, 102, 36, 101, 16,
                                 100, 25, 99,  30, 98,  32, 97,  37, 96,  36};

// The record of entry 5, name TAXI, number 0123456789.
const Bytes kTaxiRecord = {0, 5, 0, 10, 161, 35, 69, 103, 137, 36, 17, 41, 25, 16, 16, 16, 16};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string HexLines(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
    if (i % 16 == 15) text += '\n';
  }
  return text + "\n";
}

// Customer Data 0, 1, ..., 76; Country records in slots 5 and 0 holding
// their slot number in every byte; blank texts; ESN 01234567890; TAXI.
std::string TestState() {
  Bytes customer, country0(137, 0x00), country5(137, 0x05), texts(720, 16);
  for (int i = 0; i < 77; ++i) customer.push_back(static_cast<std::uint8_t>(i));
  return "esn 01234567890\ncustomer\n" + HexLines(customer) + "country 5\n" + HexLines(country5) +
         "country 0\n" + HexLines(country0) + "texts\n" + HexLines(texts) +
         "short 05 \"TAXI    \" \"0123456789\"\n";
}

// A frame laid out by hand (length nibbles, data, checksum nibbles), for the
// frames the tests send.
Bytes Frame(const Bytes& data) {
  const std::size_t length = data.size();
  unsigned sum = static_cast<unsigned>(length / 16 + length % 16);
  for (const std::uint8_t byte : data) sum += byte;
  Bytes frame = {static_cast<std::uint8_t>(length / 16), static_cast<std::uint8_t>(length % 16)};
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(static_cast<std::uint8_t>(sum % 256 / 16));
  frame.push_back(static_cast<std::uint8_t>(sum % 16));
  return frame;
}

Bytes Nibbles(const Bytes& bytes) {
  Bytes nibbles;
  for (const std::uint8_t byte : bytes) {
    nibbles.push_back(byte >> 4);
    nibbles.push_back(byte & 15);
  }
  return nibbles;
}

// Test mode and type query, as the program opens every exchange.
void OpenExchange(PhoneProcess& phone) {
  phone.Send(kTestModeRequest);
  ASSERT_EQ(phone.Receive(21), Concat({{49}, kTestInputEscapes}));
  phone.Send(kTypeQuery);
  ASSERT_EQ(phone.Receive(3), (Bytes{0x0B, 0x0B, 0x0B}));
}

// Reads the frames of one block the way the program does, acknowledging
// each; returns the frames as they came on the line.
std::vector<Bytes> ReadBlockFrames(PhoneProcess& phone, std::uint8_t blockId) {
  phone.Send(kReadHandshake);
  EXPECT_EQ(phone.Receive(1), Bytes{kAck});
  phone.Send({blockId});
  std::vector<Bytes> frames;
  while (true) {
    const Bytes first = phone.Receive(1);
    if (first.empty() || first[0] == kEnd) break;
    Bytes frame = first;
    const Bytes low = phone.Receive(1);
    if (low.empty()) break;
    frame.push_back(low[0]);
    const Bytes rest = phone.Receive(first[0] * 16u + low[0] + 2);
    frame.insert(frame.end(), rest.begin(), rest.end());
    frames.push_back(frame);
    phone.Send({kAck});
  }
  return frames;
}

TEST(PhoneTool, OpensAnExchangeAndAnswersTheTypeAsConfigured) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    Bytes answer;
  };
  const Case cases[] = {
      {"type 6 by default", {}, {0x0B, 0x0B, 0x0B}},
      {"type 5 on request", {"--type", "5"}, {0x07, 0x07, 0x07}},
      {"a refused type", {"--fault", "wrong-type"}, {0x04, 0x04, 0x04}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = c.options;
    options.push_back("--quiet-display");
    PhoneProcess phone(options);
    ASSERT_TRUE(phone.Started());
    phone.Send(kTestModeRequest);
    const Bytes shown = phone.Receive(21);
    ASSERT_GE(shown.size(), kTestInputEscapes.size());
    EXPECT_TRUE(std::equal(kTestInputEscapes.rbegin(), kTestInputEscapes.rend(), shown.rbegin()));
    phone.Send(kTypeQuery);
    EXPECT_EQ(phone.Receive(3), c.answer);
    EXPECT_EQ(phone.Log().find("violation"), std::string::npos) << phone.Log();
  }
}

TEST(PhoneTool, SendsEachBlockInItsFixedFrames) {
  PhoneProcess phone({"--quiet-display"}, TestState());
  ASSERT_TRUE(phone.Started());
  OpenExchange(phone);

  // Customer Data: one nibble-mode frame of 154 bytes; the checksum of the
  // nibbles of 0..76 and the length nibbles 9 and 10 is 725 mod 256 = 0xD5.
  const auto customer = ReadBlockFrames(phone, 1);
  ASSERT_EQ(customer.size(), 1u);
  Bytes customerData;
  for (int i = 0; i < 77; ++i) customerData.push_back(static_cast<std::uint8_t>(i));
  EXPECT_EQ(customer[0], Concat({{0x09, 0x0A}, Nibbles(customerData), {0x0D, 0x05}}));

  // Country Data: every held record as two frames of 138 (69 bytes each),
  // in slot order, its first byte the slot.
  // Slot 0 holds zeros: checksum 8 + 10 = 0x12. Slot 5 holds 5 in every
  // byte, slot byte included: 69 x 5 + 18 = 363, 0x6B.
  const auto country = ReadBlockFrames(phone, 3);
  ASSERT_EQ(country.size(), 4u);
  Bytes slotFive;
  for (int i = 0; i < 69; ++i) slotFive.insert(slotFive.end(), {0x00, 0x05});
  EXPECT_EQ(country[0], Concat({{0x08, 0x0A}, Bytes(138, 0x00), {0x01, 0x02}}));
  EXPECT_EQ(country[1], country[0]);
  EXPECT_EQ(country[2], Concat({{0x08, 0x0A}, slotFive, {0x06, 0x0B}}));
  EXPECT_EQ(country[3], country[2]);

  // Alternative Texts: 720 plain blanks (16) as 196, 196, 196 and 132;
  // checksums 12 + 4 + 196 x 16 = 3152, 0x50, and 8 + 4 + 132 x 16 = 2124, 0x4C.
  const auto texts = ReadBlockFrames(phone, 5);
  ASSERT_EQ(texts.size(), 4u);
  const Bytes fullTexts = Concat({{0x0C, 0x04}, Bytes(196, 16), {0x05, 0x00}});
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(texts[i], fullTexts) << "frame " << i;
  EXPECT_EQ(texts[3], Concat({{0x08, 0x04}, Bytes(132, 16), {0x04, 0x0C}}));

  // Short numbers: one record per frame; TAXI is 17 bytes, checksum
  // 1 + 1 + 703 = 705 mod 256 = 0xC1.
  const auto shortNumbers = ReadBlockFrames(phone, 0);
  ASSERT_EQ(shortNumbers.size(), 1u);
  EXPECT_EQ(shortNumbers[0], Concat({{0x01, 0x01}, kTaxiRecord, {0x0C, 0x01}}));

  phone.Send(kEndOfExchange);
  phone.ReceiveFor(200);
  EXPECT_EQ(phone.Log().find("violation"), std::string::npos) << phone.Log();
}

TEST(PhoneTool, KeepsWhatTheProgramWritesInItsStateFile) {
  PhoneProcess phone({"--quiet-display"}, TestState());
  ASSERT_TRUE(phone.Started());
  OpenExchange(phone);

  // Customer Data as one frame of 154: byte 0 becomes 0x12.
  Bytes customer(77, 0x00);
  customer[0] = 0x12;
  phone.Send(Concat({kWriteHandshake}));
  ASSERT_EQ(phone.Receive(1), Bytes{kAck});
  phone.Send(Concat({{1}, Frame(Nibbles(customer))}));
  EXPECT_EQ(phone.Receive(1), Bytes{kAck});
  phone.Send({kEnd});

  // The TAXI record into an emptied telephone entry 5, and entry 7 created.
  phone.Send(kWriteHandshake);
  ASSERT_EQ(phone.Receive(1), Bytes{kAck});
  phone.Send(Concat({{0}, Frame(kTaxiRecord)}));
  EXPECT_EQ(phone.Receive(1), Bytes{kAck});
  phone.Send(Frame({0, 7, 0, 3, 0x12, 0x30, 24, 31, 29, 21, 16, 16, 16, 16}));
  EXPECT_EQ(phone.Receive(1), Bytes{kAck});
  phone.Send({kEnd});
  phone.Send(kEndOfExchange);
  phone.ReceiveFor(300);

  const std::string state = phone.State();
  EXPECT_NE(state.find("customer\n  12 00 00"), std::string::npos) << state;
  EXPECT_NE(state.find("short 05 \"TAXI    \" \"0123456789\""), std::string::npos) << state;
  EXPECT_NE(state.find("short 07 \"HOME    \" \"123\""), std::string::npos) << state;
  EXPECT_EQ(phone.Log().find("violation"), std::string::npos) << phone.Log();

  // A new run of the telephone sends what was written.
  phone.Terminate();
  PhoneProcess again({"--quiet-display"}, state);
  ASSERT_TRUE(again.Started());
  OpenExchange(again);
  const auto frames = ReadBlockFrames(again, 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][2], 0x01);
  EXPECT_EQ(frames[0][3], 0x02);
}

TEST(PhoneTool, ReportsWhatBreaksTheProtocolAndDoesNotAcknowledgeIt) {
  struct Case {
    const char* name;
    int opening;  // 0: nothing first, 1: test mode, 2: test mode and type query
    Bytes sent;
    const char* report;
  };
  Bytes badLength = Frame(Nibbles(Bytes(77, 1)));
  badLength[1] = 0x10;
  Bytes badChecksum = Frame(Nibbles(Bytes(77, 1)));
  badChecksum.back() = (badChecksum.back() + 1) % 16;
  Bytes wideNibble = Bytes(154, 1);
  wideNibble[10] = 0x1F;
  const Case cases[] = {
      {"a byte outside an exchange", 0, {0x41}, "outside an exchange"},
      {"a handshake before the type query", 1, kWriteHandshake, "before the type query"},
      {"a second length byte of 0x10", 2, Concat({kWriteHandshake, {1}, badLength}),
       "is not a nibble"},
      {"a checksum off by one", 2, Concat({kWriteHandshake, {1}, badChecksum}), "checksum"},
      {"a nibble-mode byte above 15", 2, Concat({kWriteHandshake, {1}, Frame(wideNibble)}),
       "not a nibble"},
      {"a Country frame longer than 138", 2, Concat({kWriteHandshake, {3}, Frame(Bytes(140, 0))}),
       "more than 138"},
      {"a short-number record for entry 0", 2,
       Concat({kWriteHandshake, {0}, Frame({0, 0, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16})}),
       "entry number 0"},
      {"a record longer than its digit count", 2,
       Concat({kWriteHandshake, {0}, Frame(Concat({kTaxiRecord, {16}}))}), "expected 17"},
      {"a write to block 2", 2, Concat({kWriteHandshake, {2}}), "unknown block 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneProcess phone({"--quiet-display"}, TestState());
    ASSERT_TRUE(phone.Started());
    if (c.opening == 2) {
      OpenExchange(phone);
    } else if (c.opening == 1) {
      phone.Send(kTestModeRequest);
      phone.Receive(21);
    }
    phone.Send(c.sent);
    const Bytes answer = phone.ReceiveFor(300);
    // The handshake itself is acknowledged, the faulty frame is not.
    EXPECT_LE(std::count(answer.begin(), answer.end(), kAck), 1);
    EXPECT_NE(phone.Log().find(c.report), std::string::npos) << phone.Log();
  }
}

TEST(PhoneTool, StoresNothingOfABlockOfTheWrongSize) {
  struct Case {
    const char* name;
    Bytes sent;
    const char* report;
  };
  Bytes slotNine(138, 0);
  slotNine[0] = 9;
  const Bytes slotNineNibbles = Nibbles(slotNine);
  const Case cases[] = {
      {"Customer Data of 76 bytes",
       Concat({kWriteHandshake, {1}, Frame(Nibbles(Bytes(76, 0))), {kEnd}}), "block 1 of 76 bytes"},
      {"a Country record for slot 9",
       Concat({kWriteHandshake,
               {3},
               Frame(Bytes(slotNineNibbles.begin(), slotNineNibbles.begin() + 138)),
               Frame(Bytes(slotNineNibbles.begin() + 138, slotNineNibbles.end())),
               {kEnd}}),
       "slot 9"},
      {"Alternative Texts of 721 bytes",
       Concat({kWriteHandshake,
               {5},
               Frame(Bytes(196, 16)),
               Frame(Bytes(196, 16)),
               Frame(Bytes(196, 16)),
               Frame(Bytes(133, 16)),
               {kEnd}}),
       "block 5 of 721 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneProcess phone({"--quiet-display"}, TestState());
    ASSERT_TRUE(phone.Started());
    OpenExchange(phone);
    phone.Send(c.sent);
    phone.Send(kEndOfExchange);
    phone.ReceiveFor(300);
    EXPECT_NE(phone.Log().find(c.report), std::string::npos) << phone.Log();
    EXPECT_EQ(phone.State(), TestState());
  }
}

// The program fills every frame but the last of a block to its largest size.
TEST(PhoneTool, ReportsABlockNotCutIntoFullFrames) {
  struct Case {
    const char* name;
    Bytes sent;
    const char* report;
  };
  Bytes texts = Frame(Bytes(30, 16));
  for (int i = 0; i < 5; ++i) texts = Concat({Frame(Bytes(138, 16)), texts});
  const Bytes customer = Nibbles(Bytes(77, 0));
  const Case cases[] = {
      {"Alternative Texts in frames of 138", Concat({kWriteHandshake, {5}, texts, {kEnd}}),
       "frame 1 of block 5 carries 138 data bytes where 196 belong"},
      {"Customer Data as two frames",
       Concat({kWriteHandshake,
               {1},
               Frame(Bytes(customer.begin(), customer.begin() + 80)),
               Frame(Bytes(customer.begin() + 80, customer.end())),
               {kEnd}}),
       "frame 1 of block 1 carries 40 data bytes where 98 belong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneProcess phone({"--quiet-display"}, TestState());
    ASSERT_TRUE(phone.Started());
    OpenExchange(phone);
    phone.Send(c.sent);
    phone.Send(kEndOfExchange);
    phone.ReceiveFor(300);
    EXPECT_NE(phone.Log().find(c.report), std::string::npos) << phone.Log();
  }
}

TEST(PhoneTool, ReportsAnExchangeEndedWithoutItsEndByte) {
  PhoneProcess phone({"--quiet-display"}, TestState());
  ASSERT_TRUE(phone.Started());
  OpenExchange(phone);
  phone.Send({0xCB, 0xC9, 0xC9, 0xCC, 0xCC});
  phone.ReceiveFor(200);
  EXPECT_NE(phone.Log().find("without the end byte 0xBD"), std::string::npos) << phone.Log();
}

// What the injected faults do to the bytes the telephone sends.
TEST(PhoneTool, InjectsEachFaultIntoWhatItSends) {
  struct Case {
    const char* fault;
    std::uint8_t blockId;
    // Checks the bytes that follow the block id (nothing is acknowledged).
    std::function<void(const Bytes&)> check;
  };
  const Bytes customerFrame = Concat({{0x09, 0x0A},
                                      Nibbles([] {
                                        Bytes data;
                                        for (int i = 0; i < 77; ++i)
                                          data.push_back(static_cast<std::uint8_t>(i));
                                        return data;
                                      }()),
                                      {0x0D, 0x05}});
  const Case cases[] = {
      {"bad-checksum", 1,
       [&](const Bytes& got) {
         Bytes expected = customerFrame;
         expected.back() = 0x06;
         EXPECT_EQ(got, expected);
       }},
      {"cut-frame", 1,
       [&](const Bytes& got) {
         EXPECT_EQ(got, Bytes(customerFrame.begin(), customerFrame.begin() + 79));
       }},
      {"garbage", 1,
       [&](const Bytes& got) {
         EXPECT_EQ(got, Concat({{0x55, 0xAA, 0xFF}, customerFrame}));
       }},
      {"bad-slot", 3,
       [&](const Bytes& got) {
         ASSERT_GE(got.size(), 4u);
         EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes{0x08, 0x0A, 0x00, 0x08}));
       }},
      {"entry-zero", 0,
       [&](const Bytes& got) {
         ASSERT_GE(got.size(), 6u);
         EXPECT_EQ(Bytes(got.begin() + 2, got.begin() + 6), (Bytes{0, 0, 0, 4}));
       }},
      {"entry-over-99", 0,
       [&](const Bytes& got) {
         ASSERT_GE(got.size(), 6u);
         EXPECT_EQ(Bytes(got.begin() + 2, got.begin() + 6), (Bytes{6, 4, 0, 4}));
       }},
      {"long-number", 0,
       [&](const Bytes& got) {
         ASSERT_GE(got.size(), 6u);
         EXPECT_EQ(got[0] * 16 + got[1], 12 + 17);
         EXPECT_EQ(Bytes(got.begin() + 4, got.begin() + 6), (Bytes{2, 1}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    PhoneProcess phone({"--quiet-display", "--fault", c.fault}, TestState());
    ASSERT_TRUE(phone.Started());
    OpenExchange(phone);
    phone.Send(kReadHandshake);
    // Under the garbage fault stray bytes come before the acknowledge.
    const Bytes answer = phone.Receive(std::string_view(c.fault) == "garbage" ? 4 : 1);
    ASSERT_FALSE(answer.empty());
    ASSERT_EQ(answer.back(), kAck);
    phone.Send({c.blockId});
    c.check(phone.ReceiveFor(400));
  }
}

// Every block it sends under the fault holds more than the program takes:
// 78 Customer Data bytes, 9 Country records, 721 bytes of texts, and short
// numbers beyond the program's 4356-byte buffer.
TEST(PhoneTool, OversizeFaultOverfillsEveryBlock) {
  struct Case {
    std::uint8_t blockId;
    std::vector<std::size_t> frameLengths;  // frame data bytes; 0: any count of 28
  };
  const Case cases[] = {
      {1, {156}},
      {3, std::vector<std::size_t>(18, 138)},
      {5, {196, 196, 196, 133}},
      {0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.blockId));
    PhoneProcess phone({"--quiet-display", "--fault", "oversize"}, TestState());
    ASSERT_TRUE(phone.Started());
    OpenExchange(phone);
    const auto frames = ReadBlockFrames(phone, c.blockId);
    std::vector<std::size_t> lengths;
    for (const Bytes& frame : frames) lengths.push_back(frame.size() - 4);
    if (c.blockId != 0) {
      EXPECT_EQ(lengths, c.frameLengths);
      continue;
    }
    // Records of 32 digits (28 bytes) until they pass 4356 bytes.
    EXPECT_EQ(lengths, std::vector<std::size_t>(156, 28));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(Bytes(frames[0].begin() + 2, frames[0].begin() + 6), (Bytes{0, 1, 2, 0}));
  }
}

// Faults in how it answers the program's commands and frames.
TEST(PhoneTool, FaultsInItsAnswersToWhatItReceives) {
  struct Case {
    const char* fault;
    Bytes sent;    // after the exchange is open (not for silent)
    Bytes answer;  // everything that comes back
  };
  const Case cases[] = {
      {"silent", kTestModeRequest, {}},
      {"no-handshake-ack", kReadHandshake, {}},
      {"no-handshake-ack", kWriteHandshake, {}},
      {"no-frame-ack", Concat({kWriteHandshake, {5}, Frame(Bytes(196, 16))}), {kAck}},
      // Stray bytes before its acknowledges too, which the program skips.
      {"garbage",
       Concat({kWriteHandshake, {5}, Frame(Bytes(196, 16))}),
       {0x55, 0xAA, 0xFF, kAck, 0x55, 0xAA, 0xFF, kAck}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    PhoneProcess phone({"--quiet-display", "--fault", c.fault}, TestState());
    ASSERT_TRUE(phone.Started());
    if (std::string(c.fault) != "silent") OpenExchange(phone);
    phone.Send(c.sent);
    EXPECT_EQ(phone.ReceiveFor(400), c.answer);
  }
}

TEST(PhoneTool, AnswersTheEsnDialogueDigitByDigit) {
  PhoneProcess phone({"--quiet-display"}, TestState());
  ASSERT_TRUE(phone.Started());
  OpenExchange(phone);
  phone.Send({203, 199});
  EXPECT_EQ(phone.Receive(1), Bytes{7});
  phone.Send({199});
  EXPECT_EQ(phone.Receive(1), Bytes{7});
  phone.Send({204, 47, 160});
  Bytes digits = phone.Receive(1);
  for (int i = 0; i < 10; ++i) {
    phone.Send({229});
    const Bytes digit = phone.Receive(1);
    digits.insert(digits.end(), digit.begin(), digit.end());
  }
  phone.Send({0, 0});
  EXPECT_EQ(digits, (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
  phone.Send(kEndOfExchange);
  phone.ReceiveFor(200);
  EXPECT_EQ(phone.Log().find("violation"), std::string::npos) << phone.Log();
}

// Line 2 of the display as the program's emulation keeps it: text codes
// scroll in from the right, escapes 96..105 write positions 32..23.
class LineTwo {
 public:
  void Feed(const Bytes& bytes) {
    for (const std::uint8_t b : bytes) {
      if (escape != 0) {
        if (escape <= 105 && b <= 47) text[31 - (escape - 96)] = Glyph(b);
        escape = 0;
      } else if ((b >= 16 && b <= 47) || (b >= 80 && b <= 95)) {
        text = text.substr(1) + Glyph(b);
      } else if (b == 49) {
        text = std::string(32, ' ');
      } else if (b == 58 || b == 59) {
        pauses++;
      } else if (b >= 96 && b <= 159) {
        escape = b;
      }
      seen.insert(text);
    }
  }
  const std::string& Text() const { return text; }
  bool Showed(const std::string& part) const {
    for (const std::string& line : seen)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  int pauses = 0;

 private:
  static char Glyph(std::uint8_t code) {
    static const std::string kLetters = " ABCDEFGHIJKLMNOPQRSTU?VWXYZ???";
    if (code >= 16 && code <= 46) return kLetters[code - 16];
    if (code >= 81 && code <= 89) return static_cast<char>('0' + code - 80);
    if (code == 90) return '0';
    return '?';
  }
  std::string text = std::string(32, ' ');
  std::uint8_t escape = 0;
  std::set<std::string> seen;
};

TEST(PhoneTool, StreamsItsDisplayWhileIdleAndStopsForTestMode) {
  PhoneProcess phone({}, TestState());
  ASSERT_TRUE(phone.Started());
  LineTwo line2;
  line2.Feed(phone.ReceiveFor(4000));
  EXPECT_TRUE(line2.Showed("ETACS 7402"));
  EXPECT_TRUE(line2.Showed("READY"));
  EXPECT_EQ(line2.pauses, 0) << "the pause controls hold the whole program";

  phone.Send(kTestModeRequest);
  line2.Feed(phone.ReceiveFor(1000));
  // The program's test: the first "TEST INPUT" of line 2 starts at 23.
  EXPECT_EQ(line2.Text().find("TEST INPUT"), 22u) << line2.Text();
  // Nothing more arrives in test mode, so it stays there.
  EXPECT_TRUE(phone.ReceiveFor(1000).empty());
}

TEST(PhoneTool, PacesTheLineAtSixtyBytesPerSecond) {
  struct Case {
    std::vector<std::string> options;
    int minMs;
    int maxMs;
  };
  // 21 bytes of the test-mode answer take 350 ms at 600 baud.
  const Case cases[] = {{{"--quiet-display"}, 0, 150}, {{"--quiet-display", "--pace"}, 300, 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.size());
    PhoneProcess phone(c.options, TestState());
    ASSERT_TRUE(phone.Started());
    const auto start = std::chrono::steady_clock::now();
    phone.Send(kTestModeRequest);
    EXPECT_EQ(phone.Receive(21).size(), 21u);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_GE(ms, c.minMs);
    EXPECT_LE(ms, c.maxMs);
  }
}

TEST(PhoneTool, CreatesItsStateOnFirstUseAndEndsCleanly) {
  const std::string link =
      std::filesystem::temp_directory_path() / ("type7402-phone-link-" + std::to_string(getpid()));
  PhoneProcess phone({"--link", link, "--exit-on-hangup"});
  ASSERT_TRUE(phone.Started());
  EXPECT_EQ(std::filesystem::read_symlink(link), phone.SlavePath());
  const std::string state = phone.State();
  EXPECT_NE(state.find("esn "), std::string::npos);
  EXPECT_NE(state.find("short 05 \"TAXI    \" \"0123456789\""), std::string::npos) << state;

  // Once the telephone has noticed the program (its display starts), the
  // program closing the line ends the telephone; the link goes with it.
  EXPECT_FALSE(phone.Receive(1).empty());
  phone.CloseLine();
  EXPECT_EQ(phone.WaitExit(3000), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// An unplugged adapter: at the moment chosen, counted from the program's
// open, the telephone ends, its line hangs up and its paths vanish.
TEST(PhoneTool, HangsUpAtTheChosenMoment) {
  const std::string link =
      std::filesystem::temp_directory_path() / ("type7402-phone-gone-" + std::to_string(getpid()));
  const auto opened = std::chrono::steady_clock::now();
  PhoneProcess phone({"--link", link, "--hang-up-after", "300"});
  ASSERT_TRUE(phone.Started());
  EXPECT_FALSE(phone.Receive(1).empty()) << "serving the line until then";
  EXPECT_EQ(phone.WaitExit(3000), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - opened, std::chrono::milliseconds(300));
  EXPECT_NE(phone.Log().find("hung up"), std::string::npos);
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_FALSE(std::filesystem::exists(phone.SlavePath()));
}

TEST(PhoneTool, ServesASerialDeviceGivenByPath) {
  // A pseudo-terminal pair stands in for a null-modem cable: the telephone
  // gets the slave as its device, the test talks through the master.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string device = ptsname(master);
  PhoneProcess phone({"--quiet-display", "--device", device}, TestState(), false);
  ASSERT_EQ(phone.SlavePath(), device);
  ASSERT_EQ(write(master, kTestModeRequest.data(), kTestModeRequest.size()), 3);
  Bytes shown(21);
  std::size_t got = 0;
  for (int tries = 0; tries < 40 && got < shown.size(); ++tries) {
    pollfd entry = {master, POLLIN, 0};
    if (poll(&entry, 1, 50) <= 0) continue;
    const ssize_t n = read(master, shown.data() + got, shown.size() - got);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  shown.resize(got);
  EXPECT_EQ(shown, Concat({{49}, kTestInputEscapes}));
  phone.Terminate();
  close(master);
}

TEST(PhoneTool, EndsOnTerminateAndHangUpSignals) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    PhoneProcess phone({"--quiet-display"}, TestState());
    ASSERT_TRUE(phone.Started());
    phone.Signal(signal);
    EXPECT_EQ(phone.WaitExit(3000), 0);
  }
}

}  // namespace
