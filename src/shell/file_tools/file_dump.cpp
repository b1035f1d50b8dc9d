/*
 * Prints a readable dump of one file, choosing the form by the file's leading bytes. DumpFile
 * reads the start of the file and compares it with the known signatures; a match goes to
 * DumpDataFile, which decodes the content as a check and then prints the raw bytes area by area.
 * Without a match the file is closed, reopened and passed to DumpShortNumberFile, which runs the
 * importer over it. Each path returns a FileDump whose status, output and error text are set
 * together. The helpers append to one growing string and take file offsets, so that the printed
 * positions fit the file and not the area.
 */
#include "shell/file_tools/file_dump.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "messages/message_code.h"
#include "phone/memory/data_file_format.h"
#include "phone/memory/memory_image.h"
#include "phone/short_numbers/short_number_import.h"
#include "platform/base/cp437.h"
#include "platform/base/outside_text.h"
#include "platform/files/dos_input_file.h"
#include "shell/file_tools/file_failure_line.h"
#include "ui/forms/char_class.h"

namespace type7402 {
namespace {

constexpr std::size_t kBytesPerLine = 16;

// The size counts the whole file with its signature. DumpDataFile also tells the kinds apart by
// it, so no two kinds may share a size.
struct DataKind {
  std::string_view signature;
  std::string_view name;
  std::size_t size;
};

constexpr std::array<DataKind, 3> kDataKinds = {{
    {kConfigurationSignature, "configuration file", kConfigurationFileSize},
    {kStationSignature, "station file", kStationFileSize},
    {kTextsSignature, "texts file", kTextsFileSize},
}};

// Pads with zeros to at least `width` digits: 10 with width 4 gives "000a". The buffer has room
// for the 16 digits of a 64-bit value.
std::string Hex(std::size_t value, int width) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*zx", width, value);
  return text;
}

std::string Range(std::size_t first, std::size_t size) {
  return "file offsets " + std::to_string(first) + ".." + std::to_string(first + size - 1) + " (" +
         Hex(first, 4) + ".." + Hex(first + size - 1, 4) + ")";
}

// `bytes` begin at file offset `first`; 16 a line, each line led by the
// offset of its first byte.
void AppendHex(std::string& out, std::span<const std::uint8_t> bytes, std::size_t first) {
  for (std::size_t line = 0; line < bytes.size(); line += kBytesPerLine) {
    out += "  " + Hex(first + line, 4) + " ";
    for (std::size_t i = line; i < bytes.size() && i < line + kBytesPerLine; ++i)
      out += " " + Hex(bytes[i], 2);
    out += "\n";
  }
}

void AppendArea(std::string& out, std::string_view name, std::span<const std::uint8_t> bytes,
                std::size_t first) {
  out += "\n" + std::string(name) + ", " + std::to_string(bytes.size()) + " bytes, " +
         Range(first, bytes.size()) + ":\n";
  AppendHex(out, bytes, first);
}

// As the edit form shows them: each telephone text code as its screen
// character, unassigned codes as "¿".
void AppendTexts(std::string& out, std::span<const std::uint8_t> texts, std::size_t first) {
  out += "\nAlternative Texts as characters:\n";
  for (std::size_t line = 0; line < texts.size(); line += kBytesPerLine) {
    // Each line is gathered as one byte per character and converted to UTF-8 as a whole, so the
    // 16-byte step counts characters and not UTF-8 bytes.
    std::string screen;
    for (std::size_t i = line; i < texts.size() && i < line + kBytesPerLine; ++i)
      screen += static_cast<char>(PhoneToScreen(texts[i], kClassText));
    out += "  " + Hex(first + line, 4) + "  |" + Cp437ToUtf8(screen) + "|\n";
  }
}

void AppendCustomerFacts(std::string& out, std::span<const std::uint8_t> customer,
                         const MemoryImage& image, std::size_t countryFirst, bool configuration) {
  out += "\nCountry records in use:";
  bool any = false;
  // Records count from 0 here and from 1 in the output. The decoded image tells which are in use,
  // while the printed range is worked out from the area's place in the file.
  for (std::size_t r = 0; r < kCountryRecordCount; ++r) {
    if (!image.CountryRecordUsed(r)) continue;
    any = true;
    out += "\n  Country record " + std::to_string(r + 1) + ", slot byte " +
           std::to_string(image.countryData[r][0]) + ", " +
           Range(countryFirst + r * kCountryRecordSize, kCountryRecordSize);
  }
  out += any ? "\n" : " none\n";

  // Taken from the file's bytes and not from the image, since decoding a configuration file stamps
  // a date over the one it holds.
  const auto stamp = customer.subspan(kDateStampOffset, 4);
  // Each stamp byte holds one decimal digit as a value, so 9 and 5 print as "95". A byte above 9
  // shows as "?", and the hex after it still gives its value.
  auto digit = [](std::uint8_t b) { return b <= 9 ? static_cast<char>('0' + b) : '?'; };
  out += "\nDate stamp (Customer Data bytes 57..60): year ";
  out += {digit(stamp[0]), digit(stamp[1])};
  out += ", month ";
  out += {digit(stamp[2]), digit(stamp[3])};
  out += " (";
  for (std::size_t i = 0; i < stamp.size(); ++i) out += (i ? " " : "") + Hex(stamp[i], 2);
  out += ")\n";
  if (configuration) out += "Loading the file stamps the current year and month over it.\n";
}

// `content` is already cut to the size of the largest kind; `longer` says that the file went on
// beyond it, hence "or more" after the byte count.
FileDump DumpDataFile(std::string_view fileName, std::span<const std::uint8_t> content, bool longer,
                      const DataKind& kind) {
  FileDump dump;
  dump.out = std::string(fileName) + ": " + std::string(kind.name) + " (signature \"" +
             std::string(kind.signature) + "\"), " + std::to_string(content.size()) +
             (longer ? " bytes or more" : " bytes") + "\n";

  MemoryImage image;
  // Decoding comes before the areas are cut out: the subspan calls below need every area of the
  // kind to be present, and a file too short for it stops here.
  const MessageCode code = DecodeDataFile(content, image, Date{});
  if (code != MessageCode::kNone) {
    dump.out += "The file ends before the " + std::to_string(kind.size) +
                " bytes of its kind; the program refuses it.\n";
    dump.err = "type7402: " + std::string(fileName) + ": " + MessageText(code) + "\n";
    dump.status = kDumpRefused;
    return dump;
  }

  // The areas follow the signature in the order Customer Data, Country Data, Alternative Texts.
  // `offset` moves past each one the kind holds, so in a texts file the texts come directly after
  // the signature.
  std::size_t offset = kSignatureSize;
  if (kind.size != kTextsFileSize) {
    const auto customer = content.subspan(offset, kCustomerDataSize);
    AppendArea(dump.out, "Customer Data", customer, offset);
    offset += kCustomerDataSize;
    AppendArea(dump.out, "Country Data", content.subspan(offset, kCountryDataSize), offset);
    AppendCustomerFacts(dump.out, customer, image, offset, kind.size == kConfigurationFileSize);
    offset += kCountryDataSize;
  }
  if (kind.size != kStationFileSize) {
    const auto texts = content.subspan(offset, kAlternativeTextsSize);
    AppendArea(dump.out, "Alternative Texts", texts, offset);
    AppendTexts(dump.out, texts, offset);
    offset += kAlternativeTextsSize;
  }
  // For the smaller kinds surplus bytes are still in `content`; for a configuration file they have
  // been cut off, and `longer` alone tells of them.
  if (content.size() > offset || longer) {
    dump.out += "\nThe bytes from file offset " + std::to_string(offset) +
                " on are not read by the program.\n";
  }
  return dump;
}

// A read failure returns no dump at all, while a refused import still shows the records taken
// before the refusal.
FileDump DumpShortNumberFile(std::string_view fileName, DosInputFile& file) {
  FileDump dump;
  const ShortNumberImport import = ReadShortNumberImport(file);
  if (import.code == MessageCode::kLoadReadFailed) {
    dump.status = kDumpUnreadable;
    dump.err = FileFailureLine(fileName, import.code, file.Failure()) + "\n";
    return dump;
  }
  dump.out = std::string(fileName) + ": short-number file\n\n";
  if (!import.lines.empty()) {
    dump.out += "entry  name      number\n";
    for (const ShortNumberLine& line : import.lines) {
      char entry[8];
      // Going through a number drops leading zeros: entry "007" prints as 7, right-aligned in five
      // columns.
      std::snprintf(entry, sizeof entry, "%5u", static_cast<unsigned>(std::stoul(line.entry)));
      std::string name = Cp437ToUtf8(line.name);
      // The padding is counted on the name before conversion, where a character is one byte; the
      // UTF-8 form can be longer than the columns it fills. The name must not exceed
      // kShortNumberNameLength, as the difference is unsigned.
      name.append(kShortNumberNameLength - line.name.size(), ' ');
      dump.out += std::string(entry) + "  " + name + "  " + line.number + "\n";
    }
  }
  dump.out += std::to_string(import.buffer.records) + " records, " +
              std::to_string(import.buffer.size) + " of the " +
              std::to_string(kShortNumberBufferSize) + " bytes of the transfer\n";
  // Line number 0 means that no line was refused. The refused line is parsed again to find the
  // reason: without an entry number the line itself was at fault, otherwise the transfer had no
  // room left.
  if (import.refusedLineNumber != 0) {
    const bool noEntry = ParseShortNumberLine(import.refusedLine).entry.empty();
    dump.out += "line " + std::to_string(import.refusedLineNumber) + " refused (" +
                (noEntry ? "no entry number" : "the transfer is full") + "): \"" +
                Cp437ToUtf8(import.refusedLine) + "\"\n";
  }
  if (import.code != MessageCode::kNone) {
    dump.status = kDumpRefused;
    dump.err = "type7402: " + std::string(fileName) + ": " + MessageText(import.code) + "\n";
  }
  return dump;
}

// `file` must be the object whose call has just failed, as the reason is taken from it.
FileDump Unreadable(std::string_view fileName, MessageCode code, const DosInputFile& file) {
  FileDump dump;
  dump.status = kDumpUnreadable;
  dump.err = FileFailureLine(fileName, code, file.Failure()) + "\n";
  return dump;
}

}  // namespace

FileDump DumpFile(std::string_view path) {
  // The name as every line shows it; the file is opened by the name as given.
  const std::string shown = Escaped(path);
  const std::string_view fileName = shown;
  DosInputFile file;
  if (!file.Open(path)) return Unreadable(fileName, MessageCode::kLoadOpenFailed, file);
  // One byte more than the largest kind tells whether the file goes on.
  std::array<std::uint8_t, kConfigurationFileSize + 1> content{};
  const std::ptrdiff_t size = file.Read(content);
  if (size < 0) return Unreadable(fileName, MessageCode::kLoadReadFailed, file);
  const auto read = std::span(content).first(static_cast<std::size_t>(size));
  const bool longer = read.size() > kConfigurationFileSize;

  for (const DataKind& kind : kDataKinds) {
    // The signature comparison reads a full signature from the buffer, so a shorter file skips it
    // and is tried as a short-number file.
    if (read.size() < kSignatureSize) break;
    if (!std::equal(kind.signature.begin(), kind.signature.end(), read.begin(),
                    [](char s, std::uint8_t b) { return static_cast<std::uint8_t>(s) == b; }))
      continue;
    // Drops the extra byte read to detect a longer file, so the dump covers at most a
    // configuration file's size.
    return DumpDataFile(fileName, read.first(std::min(read.size(), kConfigurationFileSize)), longer,
                        kind);
  }

  // A short-number file is read again from its start, as the importer reads it.
  file.Close();
  // Opening can fail this second time too, so it is checked again.
  if (!file.Open(path)) return Unreadable(fileName, MessageCode::kLoadOpenFailed, file);
  return DumpShortNumberFile(fileName, file);
}

}  // namespace type7402
