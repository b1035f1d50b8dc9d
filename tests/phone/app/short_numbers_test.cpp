#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "phone/phone_fixture.h"
#include "phone/short_numbers/short_number_file_reader.h"
#include "phone/temp_directory.h"
#include "platform/files/dos_input_file.h"
#include "platform/key_code.h"

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kStart = {0xDF, 0xDF, 0xDF, 0xAB, 0xAB, 0xAB};
const Bytes kEndExchange = {0xBD, 0xCB, 0xC9, 0xC9, 0xCC, 0xCC};

// Entry 5, TAXI, 0123456789.
const Bytes kTaxi = {0, 5, 0, 10, 161, 35, 69, 103, 137, 36, 17, 41, 25, 16, 16, 16, 16};
// Entry 3, HOME, 12345; entry 17, "ÅSE" with a name code (60) that has no
// character, number 9.
const Bytes kHome = {0, 3, 0, 5, 0x12, 0x34, 0x50, 24, 31, 29, 21, 16, 16, 16, 16};
const Bytes kAse = {1, 1, 0, 1, 0x90, 44, 35, 21, 60, 16, 16, 16, 16};

Bytes EmptyRecord(std::uint8_t entry) {
  return {static_cast<std::uint8_t>(entry / 16),
          static_cast<std::uint8_t>(entry % 16),
          0,
          0,
          16,
          16,
          16,
          16,
          16,
          16,
          16,
          16};
}

std::string Blank(int entry) {
  std::string line = std::to_string(entry / 10) + std::to_string(entry % 10);
  return line + std::string(42, ' ') + "\r\n";
}

class ShortNumbersTest : public PhoneTest {
 protected:
  ShortNumbersTest() {
    app->FileNames().startup = false;
    phone.typeAnswer = {0x07, 0x07, 0x07};  // the earlier telephone type also works
  }

  // Every frame the telephone took in block 0.
  std::vector<Bytes> Sent() const {
    if (phone.writtenBlocks.size() != 1 || phone.writtenBlocks[0].blockId != 0) return {};
    return phone.writtenBlocks[0].frames;
  }

  // The file's name is accepted as offered; `failing` adds the key for
  // the error box.
  void Import(const std::string& content, bool failing) {
    dir.Put("SHORTN1.TXT", content);
    keyboard.Push({kKeyEnter});
    if (failing) keyboard.Push({kKeyEnter});
    app->ImportShortNumbers();
  }

  TempDirectory dir;
};

TEST_F(ShortNumbersTest, ExportWritesNinetyNineLines) {
  phone.readFrames[0] = {kHome, kAse};
  keyboard.Push({kKeyEnter});

  app->ExportShortNumbers();

  EXPECT_EQ(driver.SentBytes(), (Bytes{0xDF, 0xDF, 0xDF, 0xAB, 0xAB, 0xAB, 0xCB, 0xC9, 0xC1, 0xCC,
                                       0x00, 0xBB, 0xBB, 0xBD, 0xCB, 0xC9, 0xC9, 0xCC, 0xCC}));
  std::string expected;
  for (int entry = 1; entry <= 99; ++entry) {
    if (entry == 3) {
      expected += "03 HOME     " + std::string(27, ' ') + "12345\r\n";
    } else if (entry == 17) {
      expected += "17 \x8FSEx     " + std::string(31, ' ') + "9\r\n";
    } else {
      expected += Blank(entry);
    }
  }
  EXPECT_EQ(dir.Get("SHORTN1.TXT"), expected);
  EXPECT_EQ(keyboard.screens.size(), 1u);  // the prompt's Enter only
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
}

TEST_F(ShortNumbersTest, ExportedFileImportsAsNinetyNineRecords) {
  // Entry 20, A, with the digits 1 - 2 E 3: only the digits after the last
  // one that is not a number character come back.
  const Bytes dashed = {1, 4, 0, 5, 0x1D, 0x2E, 0x30, 17, 16, 16, 16, 16, 16, 16, 16};
  phone.readFrames[0] = {kTaxi, kHome, kAse, dashed};
  keyboard.Push({kKeyEnter});
  app->ExportShortNumbers();
  phone.writtenBlocks.clear();

  keyboard.Push({kKeyEnter});
  app->ImportShortNumbers();

  const std::vector<Bytes> sent = Sent();
  ASSERT_EQ(sent.size(), 99u);
  EXPECT_EQ(sent[0], EmptyRecord(1));
  EXPECT_EQ(sent[2], kHome);
  EXPECT_EQ(sent[4], kTaxi);
  EXPECT_EQ(sent[16], (Bytes{1, 1, 0, 1, 0x90, 44, 35, 21, 41, 16, 16, 16, 16}));  // "x" as X
  EXPECT_EQ(sent[19], (Bytes{1, 4, 0, 1, 0x30, 17, 16, 16, 16, 16, 16, 16, 16}));
  EXPECT_EQ(sent[98], EmptyRecord(99));
  EXPECT_TRUE(phone.writtenBlocks[0].ended);
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
}

// What the file could not take is counted after the outcome on the status
// line; the operation still succeeds.
TEST_F(ShortNumbersTest, SkippedAndShortenedRecordsAreCountedOnTheStatusLine) {
  const Bytes entry0 = {0, 0, 0, 0, 17, 16, 16, 16, 16, 16, 16, 16};
  Bytes digits33 = {0, 2, 2, 1};
  digits33.insert(digits33.end(), 17 + 8, 0x11);
  phone.readFrames[0] = {entry0, kTaxi, digits33};
  keyboard.Push({kKeyEnter});
  app->ExportShortNumbers();
  EXPECT_EQ(app->Status().Outcome(),
            "Exported SHORTN1.TXT; 2 records skipped (entry 0, 33 digits)");

  Import("05 TAXICOMPANY 0123456789\r\n06 HOME 1\r\n", false);
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_EQ(app->Status().Outcome(), "Imported 2 numbers; 1 name shortened to 8 characters");
}

TEST_F(ShortNumbersTest, ImportReadsTheTechniciansEdits) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<Bytes> records;
  };
  const Bytes home7 = {0, 7, 0, 3, 0x45, 0x60, 24, 31, 29, 21, 16, 90, 81, 82};
  const Bytes ase = {0, 12, 0, 1, 0x50, 44, 35, 21, 16, 16, 16, 16, 16};
  const Bytes ol = {0, 13, 0, 1, 0x10, 46, 28, 16, 16, 16, 16, 16, 16};
  const Case cases[] = {
      {"worked example and Nordic names in code page 437 and 865",
       "7 Home 0123 456\r\n12 \x86se 5\r\n13 \x9Bl 1\r\n",
       {home7, ase, ol}},
      {"lines ending in LF alone", "7 Home 0123 456\n12 \x86se 5\n", {home7, ase}},
      {"UTF-8 lines", "12 \xC3\xA5se 5\r\n13 \xC3\xB8l 1\r\n", {ase, ol}},
      {"last line without a line end", "05 TAXI 0123456789", {kTaxi}},
      {"Ctrl-Z ends the file",
       "05 TAXI 0123456789\r\n\x1A"
       "garbage\r\n",
       {kTaxi}},
      {"only the first 80 columns count",
       "05 TAXI" + std::string(63, ' ') + "01234567890123\r\n",
       {{0, 5, 0, 10, 161, 35, 69, 103, 137, 36, 17, 41, 25, 16, 16, 16, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    phone.writtenBlocks.clear();
    Import(c.content, false);
    EXPECT_EQ(Sent(), c.records);
    EXPECT_EQ(SavedAreaCount(textScreen), 0u);
  }
}

TEST_F(ShortNumbersTest, ImportSendsNothingFromABadFile) {
  struct Case {
    const char* name;
    std::string content;
    const char* message;
  };
  std::string tooMany;
  for (int i = 0; i < 364; ++i) tooMany += "1\r\n";  // 363 empty records fill 4356 bytes
  const Case cases[] = {
      {"blank last line", "05 TAXI 0123456789\r\n\r\n", "Error in LOAD file."},
      {"line without an entry number", "TAXI\r\n05 TAXI 1\r\n", "Error in LOAD file."},
      {"more than the transfer buffer holds", tooMany, "Error in LOAD file."},
      {"empty file", "", "No shortnumbers found in"},
      {"Ctrl-Z at the start",
       "\x1A"
       "05 TAXI 1\r\n",
       "No shortnumbers found in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver.ClearWire();
    keyboard.screens.clear();
    Import(c.content, true);
    EXPECT_TRUE(driver.SentBytes().empty());
    ASSERT_EQ(keyboard.screens.size(), 2u);
    EXPECT_TRUE(Shows(ScreenAtKey(1), c.message)) << ScreenAtKey(1);
  }

  driver.ClearWire();
  keyboard.screens.clear();
  keyboard.Push({kKeyCtrlX});
  keyboard.Type("NONE.TXT");
  keyboard.Push({kKeyEnter, kKeyEnter});
  app->ImportShortNumbers();
  EXPECT_TRUE(driver.SentBytes().empty());
  EXPECT_TRUE(Shows(ScreenAtKey(10), "Unable to open LOAD file.")) << ScreenAtKey(10);
}

TEST_F(ShortNumbersTest, ClearWritesNinetyNineEmptyEntriesAfterYes) {
  keyboard.Type("n");
  app->ClearShortNumbers();
  EXPECT_TRUE(driver.SentBytes().empty());
  EXPECT_TRUE(Shows(ScreenAtKey(0), "Clear Short Numbers!"));

  keyboard.Type("y");
  app->ClearShortNumbers();
  const std::vector<Bytes> sent = Sent();
  ASSERT_EQ(sent.size(), 99u);
  for (std::uint8_t entry = 1; entry <= 99; ++entry) ASSERT_EQ(sent[entry - 1], EmptyRecord(entry));
  const Bytes wire = driver.SentBytes();
  EXPECT_TRUE(std::equal(kStart.begin(), kStart.end(), wire.begin()));
  EXPECT_TRUE(std::equal(kEndExchange.begin(), kEndExchange.end(), wire.end() - 6));
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);
}

TEST_F(ShortNumbersTest, ExportThatCannotCompleteLeavesTheEarlierFile) {
  struct Case {
    const char* name;
    std::vector<Bytes> frames;
    const char* message;
  };
  const Case cases[] = {
      {"a record runs past the data", {Bytes(kTaxi.begin(), kTaxi.end() - 2)}, "Receive error."},
      {"more than the transfer buffer", std::vector<Bytes>(160, Bytes(28, 1)), "Receive error."},
  };
  dir.Put("SHORTN1.TXT", "earlier");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard.screens.clear();
    ScriptedPhone fresh{clock, driver};
    fresh.readFrames[0] = c.frames;
    keyboard.Push({kKeyEnter});
    keyboard.Type("y");
    keyboard.Push({kKeyEnter});
    app->ExportShortNumbers();
    ASSERT_EQ(keyboard.screens.size(), 3u);
    EXPECT_TRUE(Shows(ScreenAtKey(2), c.message)) << ScreenAtKey(2);
    EXPECT_EQ(dir.Get("SHORTN1.TXT"), "earlier");
    EXPECT_EQ(SavedAreaCount(textScreen), 0u);
    SettleLine();
  }

  keyboard.Push({kKeyEnter});
  keyboard.Type("n");
  driver.ClearWire();
  app->ExportShortNumbers();
  EXPECT_TRUE(driver.SentBytes().empty());
  EXPECT_EQ(dir.Get("SHORTN1.TXT"), "earlier");
}

TEST_F(ShortNumbersTest, ImportPutsTheRecordOnTheLineAsOneFrame) {
  Import("05 TAXI 0123456789\r\n", false);
  EXPECT_EQ(driver.SentBytes(),
            (Bytes{0xDF, 0xDF, 0xDF, 0xAB, 0xAB, 0xAB, 0xCB, 0xC9, 0xC2, 0xCC, 0x00, 0x01, 0x01,
                   0,    5,    0,    10,   161,  35,   69,   103,  137,  36,   17,   41,   25,
                   16,   16,   16,   16,   0x0C, 0x01, 0xBD, 0xBD, 0xCB, 0xC9, 0xC9, 0xCC, 0xCC}));
}

TEST_F(ShortNumbersTest, TelephoneFailuresShowTheirCodeAndCloseTheBox) {
  enum class Operation { kExport, kImport, kClear };
  struct Case {
    const char* name;
    Operation operation;
    std::function<void(ScriptedPhone&)> script;
    const char* message;
    bool inBox;  // shown while the progress box is still open
  };
  const auto noTestMode = [](ScriptedPhone& p) { p.answersTestMode = false; };
  const auto wrongType = [](ScriptedPhone& p) { p.typeAnswer = {0x00, 0x00, 0x00}; };
  const auto noHandshake = [](ScriptedPhone& p) { p.acknowledgesHandshake = false; };
  const auto noAcknowledge = [](ScriptedPhone& p) { p.acknowledgesFrames = false; };
  // The cases without test mode come first: once the display has shown
  // "TEST INPUT", test mode is found again without the telephone's answer.
  const Case cases[] = {
      {"export, no test mode", Operation::kExport, noTestMode, "No response from mobile", true},
      {"import, no test mode", Operation::kImport, noTestMode, "No response from mobile", true},
      {"clear, no test mode", Operation::kClear, noTestMode, "No response from mobile", true},
      {"export, wrong telephone", Operation::kExport, wrongType, "This program does not work",
       true},
      {"import, wrong telephone", Operation::kImport, wrongType, "This program does not work",
       true},
      {"clear, wrong telephone", Operation::kClear, wrongType, "This program does not work", true},
      {"export, handshake refused", Operation::kExport, noHandshake, "The mobile telephone did",
       true},
      {"import, handshake refused", Operation::kImport, noHandshake, "The mobile telephone did",
       false},
      {"import, frame not acknowledged", Operation::kImport, noAcknowledge, "Transmit error.",
       false},
      {"clear, frame not acknowledged", Operation::kClear, noAcknowledge, "Transmit error.", false},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fresh = FreshPhone(c.script);
    switch (c.operation) {
      case Operation::kExport:
        std::filesystem::remove(dir.path + "/SHORTN1.TXT");
        keyboard.Push({kKeyEnter, kKeyEnter});
        app->ExportShortNumbers();
        EXPECT_FALSE(dir.Has("SHORTN1.TXT"));
        break;
      case Operation::kImport:
        dir.Put("SHORTN1.TXT", "05 TAXI 0123456789\r\n");
        keyboard.Push({kKeyEnter, kKeyEnter});
        app->ImportShortNumbers();
        break;
      case Operation::kClear:
        keyboard.Type("y");
        keyboard.Push({kKeyEnter});
        app->ClearShortNumbers();
        break;
    }
    ASSERT_EQ(keyboard.screens.size(), 2u);
    const std::string& error = keyboard.screens[1];
    EXPECT_TRUE(Shows(error, c.message)) << error;
    EXPECT_EQ(Shows(error, " WORKING "), c.inBox) << error;
    EXPECT_EQ(SavedAreaCount(textScreen), 0u);
    ExpectExchangeClosed(c.script.target_type() != typeid(noTestMode));
    SettleLine();
  }
}

TEST_F(ShortNumbersTest, ExportThatCannotSaveShowsItsCode) {
  phone.readFrames[0] = {kTaxi};
  keyboard.Push({kKeyCtrlX});
  keyboard.Type("NODIR\\X.TXT");
  keyboard.Push({kKeyEnter, kKeyEnter});
  app->ExportShortNumbers();
  ASSERT_FALSE(keyboard.screens.empty());
  EXPECT_TRUE(Shows(keyboard.screens.back(), "Unable to open SAVE file."))
      << keyboard.screens.back();
  EXPECT_EQ(SavedAreaCount(textScreen), 0u);

  // A write that stops at a file-size limit, in a child so the limit stays
  // there: the earlier file is kept byte for byte and no temporary is left.
  const std::string earlier = "03 HOME" + std::string(32, ' ') + "12345\r\n";
  dir.Put("SHORT.TXT", earlier);
  keyboard.screens.clear();
  keyboard.Push({kKeyCtrlX});
  keyboard.Type("SHORT.TXT");
  keyboard.Push({kKeyEnter});
  keyboard.Type("y");
  keyboard.Push({kKeyEnter});
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    app->ExportShortNumbers();
    const bool shown =
        !keyboard.screens.empty() && Shows(keyboard.screens.back(), "Write to SAVE file failed.");
    _exit(shown && SavedAreaCount(textScreen) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Get("SHORT.TXT"), earlier);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"SHORT.TXT"});
}

TEST(ShortNumberFileReaderTest, SkipsTheRestOfALongLine) {
  TempDirectory dir;
  dir.Put("LONG.TXT", "01 A " + std::string(5000, '7') + "\r\n02 B 2\r\n");
  DosInputFile file;
  ASSERT_TRUE(file.Open("LONG.TXT"));
  ShortNumberFileReader reader(file);
  std::string line;
  ASSERT_EQ(reader.ReadLine(line), ShortNumberFileReader::Result::kLine);
  EXPECT_EQ(line, "01 A " + std::string(75, '7'));
  ASSERT_EQ(reader.ReadLine(line), ShortNumberFileReader::Result::kLine);
  EXPECT_EQ(line, "02 B 2");
  EXPECT_EQ(reader.ReadLine(line), ShortNumberFileReader::Result::kEnd);
}

}  // namespace
}  // namespace type7402
