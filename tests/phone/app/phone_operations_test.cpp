#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "phone/phone_fixture.h"
#include "platform/key_code.h"

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Frames = std::vector<Bytes>;

Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

Bytes Record(std::uint8_t slot, std::uint8_t seed) {
  Bytes record = Pattern(138, seed);
  record[0] = slot;
  return record;
}

Frames NibbleFrames(const Bytes& data, std::size_t perFrame) {
  return ScriptedPhone::Frames(data, perFrame, true);
}

// Country records as the telephone sends them: two frames of 69 bytes each.
Frames CountryFrames(const std::vector<Bytes>& records) {
  Frames frames;
  for (const Bytes& record : records) {
    for (Bytes& frame : NibbleFrames(record, 69)) frames.push_back(std::move(frame));
  }
  return frames;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Bytes kStart = {0xDF, 0xDF, 0xDF, 0xAB, 0xAB, 0xAB};
const Bytes kEndExchange = {0xBD, 0xCB, 0xC9, 0xC9, 0xCC, 0xCC};
Bytes ReadHandshake(std::uint8_t block) { return {0xCB, 0xC9, 0xC1, 0xCC, block}; }
const Bytes kAck = {0xBB};
const Bytes kAck6(6, 0xBB);

class PhoneOperationsTest : public PhoneTest {
 protected:
  PhoneOperationsTest() {
    // Memory differs from everything the telephone sends in these tests.
    app->Memory().customerData.fill(0xEE);
    for (auto& record : app->Memory().countryData)
      std::fill(record.begin() + 1, record.end(), 0xEE);
    app->Memory().alternativeTexts.fill(0x30);
  }

  // The three areas as they are now.
  struct Snapshot {
    CustomerData customer;
    CountryData country;
    AlternativeTexts texts;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  Snapshot Memory() const {
    return {app->Memory().customerData, app->Memory().countryData, app->Memory().alternativeTexts};
  }

  // The telephone holds exactly what memory holds, all eight records in order.
  void PhoneHoldsMemory() {
    const MemoryImage& m = app->Memory();
    phone.readFrames[1] = NibbleFrames(Bytes(m.customerData.begin(), m.customerData.end()), 77);
    std::vector<Bytes> records;
    for (const auto& record : m.countryData) records.emplace_back(record.begin(), record.end());
    phone.readFrames[3] = CountryFrames(records);
    phone.readFrames[5] = ScriptedPhone::Frames(
        Bytes(m.alternativeTexts.begin(), m.alternativeTexts.end()), 196, false);
  }
};

TEST_F(PhoneOperationsTest, ReadPlacesCountryRecordsByTheirSlotByte) {
  const Bytes customer = Pattern(77, 1);
  phone.readFrames[1] = NibbleFrames(customer, 77);
  phone.readFrames[3] = CountryFrames({Record(5, 50), Record(0, 100), Record(2, 150)});

  app->ReadPhone(kReadAreas);

  EXPECT_EQ(driver.SentBytes(),
            Cat({kStart, ReadHandshake(1), kAck, ReadHandshake(3), kAck6, kEndExchange}));
  EXPECT_TRUE(std::equal(customer.begin(), customer.end(), app->Memory().customerData.begin()));
  for (std::uint8_t r = 0; r < 8; ++r) {
    SCOPED_TRACE(int{r});
    Bytes expected = r == 5   ? Record(5, 50)
                     : r == 0 ? Record(0, 100)
                     : r == 2 ? Record(2, 150)
                              : Bytes(138, 0);
    expected[0] = r;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), app->Memory().countryData[r].begin()));
  }
  EXPECT_EQ(app->Memory().alternativeTexts[0], 0x30);
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  EXPECT_EQ(phone.endedExchanges, 1u);
}

TEST_F(PhoneOperationsTest, ReadWithoutCountryRecordsKeepsCountryData) {
  const Bytes customer = Pattern(77, 9);
  phone.readFrames[1] = NibbleFrames(customer, 40);  // the telephone's choice of frames
  const CountryData before = app->Memory().countryData;

  app->ReadPhone(kReadAreas);

  EXPECT_TRUE(std::equal(customer.begin(), customer.end(), app->Memory().customerData.begin()));
  EXPECT_EQ(app->Memory().countryData, before);
  EXPECT_TRUE(keyboard.screens.empty());  // no error box
}

TEST_F(PhoneOperationsTest, FailedReadShowsItsCodeAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(ScriptedPhone&)> script;
    const char* message;
  };
  const auto goodCustomer = [](ScriptedPhone& p) {
    p.readFrames[1] = NibbleFrames(Pattern(77, 3), 77);
  };
  const Case cases[] = {
      {"no test mode", [](ScriptedPhone& p) { p.answersTestMode = false; },
       "No response from mobile"},
      {"wrong telephone",
       [](ScriptedPhone& p) {
         p.typeAnswer = {0x07, 0x07, 0x07};
       },
       "This program does not work"},
      {"handshake refused", [](ScriptedPhone& p) { p.acknowledgesHandshake = false; },
       "The mobile telephone did"},
      {"empty Customer Data block", [](ScriptedPhone&) {}, "Receive error."},
      {"Customer Data one byte short",
       [](ScriptedPhone& p) { p.readFrames[1] = NibbleFrames(Pattern(76, 3), 76); },
       "Receive error."},
      {"Customer Data one byte long",
       [](ScriptedPhone& p) { p.readFrames[1] = NibbleFrames(Pattern(78, 3), 78); },
       "Receive error."},
      {"nine Country records",
       [&](ScriptedPhone& p) {
         goodCustomer(p);
         std::vector<Bytes> records;
         for (std::uint8_t r = 0; r < 9; ++r) records.push_back(Record(r % 8, r));
         p.readFrames[3] = CountryFrames(records);
       },
       "Receive error."},
      {"nine records in small frames",
       [&](ScriptedPhone& p) {
         goodCustomer(p);
         p.readFrames[3] = NibbleFrames(Bytes(18 * 10, 1), 10);
       },
       "Receive error."},
      {"a Country record cut short",
       [&](ScriptedPhone& p) {
         goodCustomer(p);
         p.readFrames[3] = CountryFrames({Record(1, 1), Bytes(100, 2)});
       },
       "Receive error."},
      {"a record and a half",
       [&](ScriptedPhone& p) {
         goodCustomer(p);
         Frames frames = CountryFrames({Record(1, 1), Record(2, 2)});
         frames.pop_back();
         p.readFrames[3] = frames;
       },
       "Receive error."},
      {"slot byte outside 0..7",
       [&](ScriptedPhone& p) {
         goodCustomer(p);
         p.readFrames[3] = CountryFrames({Record(1, 1), Record(8, 2)});
       },
       "Receive error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fresh = FreshPhone(c.script);
    keyboard.Push({kKeyEnter});
    const Snapshot before = Memory();

    app->ReadPhone(kReadAreas);

    EXPECT_EQ(Memory(), before);
    ASSERT_EQ(keyboard.screens.size(), 1u);
    EXPECT_TRUE(Shows(ScreenAtKey(0), c.message)) << ScreenAtKey(0);
    EXPECT_TRUE(Shows(ScreenAtKey(0), "Reading ")) << "shown while the box is open";
    EXPECT_EQ(SavedAreaCount(textScreen), 0u);
    ExpectExchangeClosed(std::string_view(c.name) != "no test mode");
    SettleLine();
  }
}

TEST_F(PhoneOperationsTest, OperationsThatCannotStartShowTheirCodeInTheirBox) {
  struct Operation {
    const char* name;
    std::function<void()> run;
    const char* box;
  };
  const Operation operations[] = {
      {"program",
       [this] {
         keyboard.Type("y");
         keyboard.Push({kKeyEnter});
         app->ProgramPhone(kProgramAreas);
       },
       "Writing "},
      {"compare",
       [this] {
         keyboard.Push({kKeyEnter});
         app->ComparePhone(kCompareAreas);
       },
       "Comparing MEMORY"},
      {"ESN",
       [this] {
         keyboard.Push({kKeyEnter});
         app->ShowEsn();
       },
       "Reading "},
  };
  struct Telephone {
    const char* name;
    std::function<void(ScriptedPhone&)> script;
    const char* message;
    bool answersTestMode;
  };
  // Without test mode first: once the display has shown "TEST INPUT", test
  // mode is found again without the telephone's answer.
  const Telephone telephones[] = {
      {"no test mode", [](ScriptedPhone& p) { p.answersTestMode = false; },
       "No response from mobile", false},
      {"type 5",
       [](ScriptedPhone& p) {
         p.typeAnswer = {0x07, 0x07, 0x07};
       },
       "This program does not work", true},
  };
  for (const Telephone& t : telephones) {
    for (const Operation& o : operations) {
      SCOPED_TRACE(std::string(o.name) + ", " + t.name);
      const auto fresh = FreshPhone(t.script);
      const Snapshot before = Memory();

      o.run();

      ASSERT_FALSE(keyboard.screens.empty());
      const std::string& error = keyboard.screens.back();
      EXPECT_TRUE(Shows(error, t.message)) << error;
      EXPECT_TRUE(Shows(error, o.box)) << error;
      EXPECT_FALSE(Shows(error, "match")) << error;
      EXPECT_TRUE(fresh->writtenBlocks.empty());
      EXPECT_EQ(Memory(), before);
      EXPECT_EQ(SavedAreaCount(textScreen), 0u);
      ExpectExchangeClosed(t.answersTestMode);
      SettleLine();
    }
  }
}

TEST_F(PhoneOperationsTest, ProgramWritesCustomerDataUsedRecordsAndTexts) {
  struct Case {
    const char* name;
    std::vector<std::size_t> usedBytes;  // Customer Data bytes set to 12
    std::vector<std::uint8_t> blocks;
  };
  const Case cases[] = {
      {"no used record: two blocks", {}, {1, 5}},
      {"records 1 and 6 by either byte of their pair", {3, 12}, {1, 3, 3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    phone.writtenBlocks.clear();
    app->Memory().customerData = {};
    for (std::size_t i = 0; i < 77; ++i)
      app->Memory().customerData[i] = static_cast<std::uint8_t>(20 + i);
    for (std::size_t byte : c.usedBytes) app->Memory().customerData[byte] = 12;
    const Snapshot before = Memory();
    keyboard.Type("y");

    app->ProgramPhone(kProgramAreas);

    EXPECT_EQ(Memory(), before);
    ASSERT_EQ(phone.writtenBlocks.size(), c.blocks.size());
    std::vector<std::uint8_t> ids;
    for (const auto& block : phone.writtenBlocks) {
      ids.push_back(block.blockId);
      EXPECT_TRUE(block.ended);
      EXPECT_EQ(block.badFrames, 0u);
    }
    EXPECT_EQ(ids, c.blocks);
    const auto& customer = phone.writtenBlocks.front();
    ASSERT_EQ(customer.frames.size(), 1u);
    EXPECT_EQ(customer.frames[0].size(), 154u);
    EXPECT_EQ(customer.Data(true), Bytes(before.customer.begin(), before.customer.end()));
    const auto& texts = phone.writtenBlocks.back();
    std::vector<std::size_t> sizes;
    for (const auto& frame : texts.frames) sizes.push_back(frame.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{196, 196, 196, 132}));
    EXPECT_EQ(texts.Data(false), Bytes(720, 0x30));
    if (c.blocks.size() == 4) {
      EXPECT_EQ(phone.writtenBlocks[1].frames.size(), 2u);
      EXPECT_EQ(phone.writtenBlocks[1].Data(true),
                Bytes(before.country[1].begin(), before.country[1].end()));
      EXPECT_EQ(phone.writtenBlocks[2].Data(true)[0], 6);  // the slot byte travels along
    }
    EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  }
}

TEST_F(PhoneOperationsTest, ProgramAnsweredOtherThanYesSendsNothing) {
  struct Case {
    const char* name;
    std::function<void()> answer;
  };
  const Case cases[] = {
      {"N", [this] { keyboard.Type("n"); }},
      {"Esc", [this] { keyboard.Push({kKeyEsc}); }},
      {"click on No", [this] { clock.ScheduleIn(1'000'000, [this] { mouse.Click(14, 22); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.answer();
    app->ProgramPhone(kProgramAreas);
    EXPECT_TRUE(driver.SentBytes().empty());
    EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  }
}

TEST_F(PhoneOperationsTest, ProgramStopsAtTheFirstFailedBlock) {
  phone.acknowledgesFrames = false;
  keyboard.Type("y");
  keyboard.Push({kKeyEnter});
  app->ProgramPhone(kProgramAreas);
  ASSERT_EQ(phone.writtenBlocks.size(), 1u);
  EXPECT_EQ(phone.writtenBlocks[0].frames.size(), 1u);
  EXPECT_TRUE(Shows(ScreenAtKey(1), "Transmit error.")) << ScreenAtKey(1);
  EXPECT_TRUE(Shows(ScreenAtKey(1), "Writing Customer Data"));
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  EXPECT_EQ(phone.endedExchanges, 1u);
}

TEST_F(PhoneOperationsTest, CompareReportsEachAreaAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* verdicts[3];
  };
  const Case cases[] = {
      {"telephone equals memory",
       [] {},
       {"Customer Data match", "Country Data match", "Alter. Texts match"}},
      // The stamp tells when the telephone was programmed, not what it holds.
      {"the date stamp differs",
       [this] {
         phone.readFrames[1] = NibbleFrames(
             [&] {
               Bytes b(app->Memory().customerData.begin(), app->Memory().customerData.end());
               for (std::size_t i = 57; i <= 60; ++i) b[i] ^= 1;
               return b;
             }(),
             77);
       },
       {"Customer Data match", "Country Data match", "Alter. Texts match"}},
      {"the byte before the date stamp differs",
       [this] {
         phone.readFrames[1] = NibbleFrames(
             [&] {
               Bytes b(app->Memory().customerData.begin(), app->Memory().customerData.end());
               b[56] ^= 1;
               return b;
             }(),
             77);
       },
       {"Customer Data failed", "Country Data match", "Alter. Texts match"}},
      {"records out of slot order, only the used one sent",
       [this] {
         const auto& m = app->Memory().countryData;
         phone.readFrames[3] =
             CountryFrames({Bytes(m[4].begin(), m[4].end()), Bytes(m[2].begin(), m[2].end())});
       },
       {"Customer Data match", "Country Data match", "Alter. Texts match"}},
      {"a used record not sent",
       [this] {
         const auto& m = app->Memory().countryData;
         phone.readFrames[3] = CountryFrames({Bytes(m[0].begin(), m[0].end())});
       },
       {"Customer Data match", "Country Data failed", "Alter. Texts match"}},
      {"a used record differs",
       [this] {
         std::vector<Bytes> records;
         for (const auto& r : app->Memory().countryData) records.emplace_back(r.begin(), r.end());
         records[2][137] ^= 1;
         phone.readFrames[3] = CountryFrames(records);
       },
       {"Customer Data match", "Country Data failed", "Alter. Texts match"}},
      {"no record sent",
       [this] { phone.readFrames[3].clear(); },
       {"Customer Data match", "Country Data failed", "Alter. Texts match"}},
      {"texts cut short",
       [this] { phone.readFrames[5].pop_back(); },
       {"Customer Data match", "Country Data match", "Alter. Texts failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard.screens.clear();
    app->Memory().customerData[5] = 12;  // record 2 is used
    PhoneHoldsMemory();
    c.arrange();
    const Snapshot before = Memory();
    keyboard.Push({kKeyEnter});

    app->ComparePhone(kCompareAreas);

    EXPECT_EQ(Memory(), before);
    ASSERT_EQ(keyboard.screens.size(), 1u);
    // The box's five lines (rows 18..22 from column 5): the verdicts from
    // the top, the key prompt at the bottom.
    const std::string shown = ScreenAtKey(0);
    for (int i = 0; i < 3; ++i) {
      const std::string verdict = c.verdicts[i];
      EXPECT_EQ(Row(shown, 18 + i).substr(4, verdict.size() + 1), verdict + " ") << shown;
    }
    EXPECT_EQ(Row(shown, 21).substr(4, 28), std::string(28, ' '));
    EXPECT_EQ(Row(shown, 22).substr(4, 18), "Press Any Key ... ");
    EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  }
}

TEST_F(PhoneOperationsTest, CompareWithAFailedBlockShowsNoVerdict) {
  PhoneHoldsMemory();
  phone.readFrames[5] = ScriptedPhone::Frames(Bytes(721, 16), 196, false);  // one byte too many
  keyboard.Push({kKeyEnter});
  app->ComparePhone(kCompareAreas);
  ASSERT_EQ(keyboard.screens.size(), 1u);
  EXPECT_TRUE(Shows(ScreenAtKey(0), "Receive error.")) << ScreenAtKey(0);
  EXPECT_FALSE(Shows(ScreenAtKey(0), "match"));
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
}

class EsnTest : public PhoneOperationsTest {
 protected:
  // The telephone's side of the ESN dialogue: 7 for each select, then the
  // digits one by one; the telephone falls silent after the last of `digits`.
  void AnswerEsn(Bytes digits, bool ready = true) {
    phone.onOtherByte = [this, digits, ready, next = std::size_t{0}](std::uint8_t byte) mutable {
      if (byte == 199 && ready) phone.Send({7});
      if ((byte == 160 || byte == 229) && next < digits.size()) phone.Send({digits[next++]});
    };
  }
};

TEST_F(EsnTest, ShowsTheDigitsInGroups) {
  AnswerEsn({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
  keyboard.Push({kKeyEnter});
  app->ShowEsn();

  const Bytes dialogue = {203, 199, 199, 204, 47,  160, 229, 229, 229,
                          229, 229, 229, 229, 229, 229, 229, 0,   0};
  EXPECT_EQ(driver.SentBytes(), Cat({kStart, dialogue, kEndExchange}));
  ASSERT_EQ(keyboard.screens.size(), 1u);
  // The Reading box's four lines (rows 18..21 from column 5), its own text
  // scrolled away.
  const std::string& screen = ScreenAtKey(0);
  const char* lines[] = {"The ESN in the telephone is", "Dec. : 01/23/45/67890",
                         "Hex. : Not readable", "Press Any Key ... "};
  for (int i = 0; i < 4; ++i) {
    const std::string line = lines[i];
    EXPECT_EQ(Row(screen, 18 + i).substr(4, line.size() + 1), line + " ") << screen;
  }
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  // The status line spells it as the box does.
  EXPECT_EQ(app->Status().Outcome(), "ESN 01/23/45/67890");
}

TEST_F(EsnTest, UnansweredSelectsStillReadTheFirstDigitOnly) {
  AnswerEsn({1, 2, 3}, false);
  keyboard.Push({kKeyEnter});
  app->ShowEsn();
  const Bytes dialogue = {203, 199, 199, 204, 47, 160, 0, 0};
  EXPECT_EQ(driver.SentBytes(), Cat({kStart, dialogue, kEndExchange}));
  ASSERT_EQ(keyboard.screens.size(), 1u);
  EXPECT_TRUE(Shows(ScreenAtKey(0), "Receive error.")) << ScreenAtKey(0);
  EXPECT_FALSE(Shows(ScreenAtKey(0), "Dec. :"));
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
}

TEST_F(EsnTest, AMissingDigitIsAReceiveError) {
  AnswerEsn({1, 2, 3});
  keyboard.Push({kKeyEnter});
  app->ShowEsn();
  const Bytes sent = driver.SentBytes();
  // Digits are asked for only while every answer came; the close still goes out.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 229), 3);
  EXPECT_TRUE(std::equal(kEndExchange.begin(), kEndExchange.end(), sent.end() - 6));
  ASSERT_EQ(keyboard.screens.size(), 1u);
  EXPECT_TRUE(Shows(ScreenAtKey(0), "Receive error.")) << ScreenAtKey(0);
  EXPECT_FALSE(Shows(ScreenAtKey(0), "Dec. :"));
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
}

TEST_F(PhoneOperationsTest, AboutShowsItsNineLines) {
  keyboard.Push({kKeyEnter});
  app->ShowAbout();
  ASSERT_EQ(keyboard.screens.size(), 1u);
  const std::string& screen = ScreenAtKey(0);
  EXPECT_TRUE(Shows(screen, " ABOUT ")) << screen;
  EXPECT_TRUE(Shows(screen, " Service Program ETACS Products for"));
  EXPECT_TRUE(Shows(screen, "      ETACS Pocket Type 7402"));
  EXPECT_TRUE(Shows(screen, "      with Alternative Texts"));
  EXPECT_TRUE(Shows(screen, "          Press Any Key ..."));
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  EXPECT_TRUE(driver.SentBytes().empty());
}

}  // namespace
}  // namespace type7402
