#include "shell/file_tools/file_dump.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Customer Data using Country records 0 and 2, stamped June 2024.
Bytes Customer() {
  Bytes bytes(77);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x20 + i);
  bytes[0] = 12;
  bytes[5] = 12;
  bytes[57] = 2;
  bytes[58] = 4;
  bytes[59] = 0;
  bytes[60] = 6;
  return bytes;
}

// Eight records, record 2 in slot 5.
Bytes Country() {
  Bytes bytes;
  for (unsigned r = 0; r < 8; ++r) {
    bytes.push_back(static_cast<std::uint8_t>(r == 2 ? 5 : r));
    for (unsigned j = 1; j < 138; ++j)
      bytes.push_back(static_cast<std::uint8_t>((r << 4) + (j & 15)));
  }
  return bytes;
}

// "HELLO Ü ▒", an unassigned code and one past the table, "01"; "ÅÄÖ?" on
// the last line; blanks between.
Bytes Texts() {
  Bytes bytes(720, 16);
  const Bytes first = {24, 21, 28, 28, 31, 16, 38, 16, 95, 16, 48, 16, 200, 16, 90, 81};
  std::copy(first.begin(), first.end(), bytes.begin());
  const Bytes last = {44, 45, 46, 47};
  std::copy(last.begin(), last.end(), bytes.begin() + 704);
  return bytes;
}

class DumpDirectory {
 public:
  DumpDirectory() {
    char pattern[] = "/tmp/type7402_dump_testXXXXXX";
    path = mkdtemp(pattern);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(path);
  }
  ~DumpDirectory() {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  DumpDirectory(const DumpDirectory&) = delete;
  DumpDirectory& operator=(const DumpDirectory&) = delete;

  void Put(const std::string& name, const Bytes& content) const {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
  }

 private:
  std::filesystem::path path;
  std::filesystem::path previous;
};

std::string Golden(const std::string& name) {
  std::ifstream in(std::string(TYPE7402_SOURCE_DIR) + "/tests/shell/file_tools/dump/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileDump, DataFilesShowEveryAreaTheirRecordsStampAndTexts) {
  DumpDirectory directory;
  struct Case {
    std::string file;
    Bytes content;
    std::string golden;
  };
  const Case cases[] = {
      {"CONFIG.CNF", Join({Text("7402CONFGP1AU*U*"), Customer(), Country(), Texts()}),
       "configuration.txt"},
      // Bytes past the kind's end are named as unread.
      {"STATION1.SAV", Join({Text("7402DAATAP1AU*U*"), Customer(), Country(), Text("xyz")}),
       "station.txt"},
      {"ALTTEXTS.SAV", Join({Text("7402TEEXTP1AU*U*"), Texts()}), "texts.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    directory.Put(c.file, c.content);
    const FileDump dump = DumpFile(c.file);
    EXPECT_EQ(dump.status, kDumpTaken);
    EXPECT_EQ(dump.out, Golden(c.golden));
    EXPECT_EQ(dump.err, "");
  }
}

TEST(FileDump, ShortNumberFilesShowWhatTheImporterWouldSend) {
  DumpDirectory directory;
  // CR LF and LF ends, a UTF-8 line, a one-digit entry, a name cut to eight
  // characters, and a Ctrl-Z that ends the file.
  directory.Put("NUMBERS.TXT", Text("01 ALICE 0123456\r\n"
                                    "2 bob 999\n"
                                    "03 \xc3\x85SE *31#\r\n"
                                    "99 LONGERNAMEHERE 12\r\n"
                                    "\x1a"
                                    "ignored line\r\n"));
  const FileDump dump = DumpFile("NUMBERS.TXT");
  EXPECT_EQ(dump.status, kDumpTaken);
  EXPECT_EQ(dump.out,
            "NUMBERS.TXT: short-number file\n"
            "\n"
            "entry  name      number\n"
            "    1  ALICE     0123456\n"
            "    2  BOB       999\n"
            "    3  ÅSE       *31#\n"
            "   99  LONGERNA  12\n"
            "4 records, 57 of the 4356 bytes of the transfer\n");
  EXPECT_EQ(dump.err, "");
}

TEST(FileDump, RefusedFilesGiveTheProgramsMessageAndStatusOne) {
  DumpDirectory directory;
  struct Case {
    std::string file;
    Bytes content;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"SHORT.SAV", Join({Text("7402DAATAP1AU*U*"), Customer()}),
       "SHORT.SAV: station file (signature \"7402DAATAP1AU*U*\"), 93 bytes\n"
       "The file ends before the 1197 bytes of its kind; the program refuses it.\n",
       "type7402: SHORT.SAV: Read from LOAD file failed.\n"},
      {"BAD.TXT", Text("01 ALICE 123\r\n02 BOB 456\r\nCAROL\r\n04 DAVE 1\r\n"),
       "BAD.TXT: short-number file\n"
       "\n"
       "entry  name      number\n"
       "    1  ALICE     123\n"
       "    2  BOB       456\n"
       "2 records, 28 of the 4356 bytes of the transfer\n"
       "line 3 refused (no entry number): \"CAROL\"\n",
       "type7402: BAD.TXT: Error in LOAD file.\n"},
      // A signature a letter off makes no data file: its lines are read as
      // short numbers (the first digits are an entry), and the binary one
      // after it has none.
      {"OLD.CNF", Join({Text("7402CONFGP1AU*U-\r\n"), Bytes{1, 2, 0xff, '\r', '\n'}}),
       "OLD.CNF: short-number file\n"
       "\n"
       "entry  name      number\n"
       "   74  02CONFGP  *\n"
       "1 records, 13 of the 4356 bytes of the transfer\n"
       "line 2 refused (no entry number): \"☺☻\u00a0\"\n",
       "type7402: OLD.CNF: Error in LOAD file.\n"},
      {"EMPTY.TXT", Bytes{},
       "EMPTY.TXT: short-number file\n\n0 records, 0 of the 4356 bytes of the transfer\n",
       "type7402: EMPTY.TXT: No shortnumbers found in the file.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    directory.Put(c.file, c.content);
    const FileDump dump = DumpFile(c.file);
    EXPECT_EQ(dump.status, kDumpRefused);
    EXPECT_EQ(dump.out, c.out);
    EXPECT_EQ(dump.err, c.err);
  }
}

TEST(FileDump, AFileThatCannotBeReadIsStatusTwo) {
  DumpDirectory directory;
  std::filesystem::create_directory("FOLDER");
  struct Case {
    std::string file;
    std::string err;
  };
  const Case cases[] = {
      {"MISSING.CNF",
       "type7402: MISSING.CNF: Unable to open LOAD file. (No such file or directory)\n"},
      {"FOLDER", "type7402: FOLDER: Unable to open LOAD file. (Is a directory)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const FileDump dump = DumpFile(c.file);
    EXPECT_EQ(dump.status, kDumpUnreadable);
    EXPECT_EQ(dump.out, "");
    EXPECT_EQ(dump.err, c.err);
  }
}

}  // namespace
}  // namespace type7402
