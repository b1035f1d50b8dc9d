/*
 * Creates the virtual telephone's memory and moves it to and from disk. LoadOrCreateState reads
 * the state file through ParsePhoneState, which splits lines into words and feeds them to
 * StateParser, or it saves the default state if no file exists. FormatPhoneState writes the same
 * text form back, so a change to one side needs the matching change on the other. ConfigFileImage
 * packs the memory areas into a binary image instead. Both kinds of file are written through
 * ReplaceFile.
 */
#include "phone_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <span>
#include <sstream>
#include <vector>

#include "phone_text.h"

namespace type7402::vphone {

namespace {

constexpr std::string_view kConfigSignature = "7402CONFGP1AU*U*";
constexpr std::size_t kBytesPerLine = 16;
// The texts are 45 slots of 16 characters, one slot per state-file line.
constexpr std::size_t kTextBytesPerLine = 16;

struct DefaultShortNumber {
  int entry;
  std::string_view name;
  std::string_view number;
};

constexpr DefaultShortNumber kDefaultShortNumbers[] = {
    {1, "HOME", "01712345678"},   {3, "OFFICE", "01719876543"}, {5, "TAXI", "0123456789"},
    {17, "DOCTOR", "0800112233"}, {42, "SERVICE", "*#06#"},
};

// Each text goes into a slot of 16 codes without a length check, so none may be longer than that.
constexpr std::string_view kDefaultTexts[] = {
    "NO SERVICE",   "LOW BATTERY",   "CALL ENDED",  "CALLING",       "ENTER CODE",
    "PHONE LOCKED", "NUMBER STORED", "MEMORY FULL", "CHARGING",      "ROAMING",
    "REDIAL",       "MISSED CALLS",  "MUTE",        "HANDS FREE",    "KEYS LOCKED",
    "NEW MESSAGE",  "PIN CODE",      "WRONG CODE",  "CALL DIVERTED", "SEARCHING",
};

std::string Hex(std::uint8_t byte) {
  // Indexed with the high and then the low nibble: 0x2f becomes "2f".
  static constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[byte >> 4], kDigits[byte & 15]};
}

void AppendHexLines(std::string& out, std::span<const std::uint8_t> bytes, std::size_t perLine,
                    bool withText) {
  for (std::size_t start = 0; start < bytes.size(); start += perLine) {
    // The last line carries what is left and may be shorter.
    const auto line = bytes.subspan(start, std::min(perLine, bytes.size() - start));
    out += " ";
    for (const std::uint8_t byte : line) out += " " + Hex(byte);
    // The readable text follows a "#", so SplitWords drops it when the file is loaded and only the
    // bytes count.
    if (withText) out += "  # \"" + TextToGlyphs(line) + "\"";
    out += "\n";
  }
}

// Splits a line into words; a double-quoted word keeps its blanks, and "#"
// outside quotes starts a comment.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
  // The caller reuses one vector for all lines, so the words of the previous line must go.
  words.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) return false;
      // The quotes stay on the word, which lets Unquote tell a quoted word from a bare one. There
      // is no escape for a quote inside.
      words.emplace_back(line.substr(i, end - i + 1));
      i = end + 1;
    } else {
      // A bare word also ends at "#", so a comment may follow it without a blank.
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
             line[end] != '#')
        ++end;
      words.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

std::optional<std::uint8_t> ParseHexByte(const std::string& word) {
  // Exactly two digits are required: "0C" gives 0 * 16 + 12 = 12, while "c" is refused.
  if (word.size() != 2) return std::nullopt;
  std::uint8_t value = 0;
  for (const char c : word) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = static_cast<std::uint8_t>(value * 16 + digit);
  }
  return value;
}

std::optional<int> ParseNumber(const std::string& word, int low, int high) {
  // Three digits at most keep the value below 1000, so it cannot overflow. Leading zeros are fine,
  // "03" giving 3, but a sign is refused.
  if (word.empty() || word.size() > 3) return std::nullopt;
  int value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<std::string> Unquote(const std::string& word) {
  // The length test stops a single quote from serving as both the opening and the closing one.
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') return std::nullopt;
  return word.substr(1, word.size() - 2);
}

// The section whose hexadecimal bytes the following lines carry.
struct Section {
  std::string name;
  // Points into the StateParser that opened the section.
  std::vector<std::uint8_t>* bytes = nullptr;
  // The number of bytes the section must hold in the end, checked in Finish.
  std::size_t size = 0;
  // Where the section began, since a wrong size is noticed only after the last line.
  int line = 0;
};

}  // namespace

PhoneState DefaultPhoneState() {
  PhoneState state;
  // Bytes 0..15 pair up per Country record; 12 marks a record as used.
  state.customerData[0] = 12;
  state.customerData[3] = 12;
  // The telephone's own number as digit codes, then its security code.
  const auto ownNumber = AsciiToDigits("01715550123");
  // Eleven digits from byte 16 on; the security code below starts at byte 32.
  std::copy(ownNumber.begin(), ownNumber.end(), state.customerData.begin() + 16);
  const auto securityCode = AsciiToDigits("12345");
  std::copy(securityCode.begin(), securityCode.end(), state.customerData.begin() + 32);
  // Date stamp bytes 57..60: June 2024.
  state.customerData[57] = 2;
  // One decimal digit per byte: 2 and 4 for the year, 0 and 6 for the month.
  state.customerData[58] = 4;
  state.customerData[59] = 0;
  state.customerData[60] = 6;

  // Only slots 0..2 get a record; FormatPhoneState skips slots that have none.
  for (std::size_t slot = 0; slot < 3; ++slot) {
    CountryRecord record{};
    // Byte 0 of a record repeats its slot number. The state file leaves it out, and the parser
    // puts it back.
    record[0] = static_cast<std::uint8_t>(slot);
    // A country name in text codes, then system numbers and channel limits.
    static constexpr std::string_view kNames[] = {"UNITED KINGDOM", "IRELAND", "ITALY"};
    const auto name = AsciiToText(kNames[slot]);
    // The name field is bytes 1..16. It is blanked first because the names are shorter than the
    // field.
    std::fill(record.begin() + 1, record.begin() + 17, kTextBlank);
    std::copy(name.begin(), name.end(), record.begin() + 1);
    // Fills the rest with repeatable numbers below 100: byte 17 of slot 1 gets (119 + 31) % 100 =
    // 50.
    for (std::size_t i = 17; i < kCountryRecordSize; ++i)
      record[i] = static_cast<std::uint8_t>((i * 7 + slot * 31) % 100);
    state.countryRecords[slot] = record;
  }

  // Blanks every slot first, since the texts leave the ends of their slots and the later slots
  // unwritten.
  state.alternativeTexts.fill(kTextBlank);
  std::size_t at = 0;
  for (const std::string_view text : kDefaultTexts) {
    const auto codes = AsciiToText(text);
    std::copy(codes.begin(), codes.end(), state.alternativeTexts.begin() + at);
    // Moves on by a whole slot whatever the length of the text, so the third text starts at byte
    // 32.
    at += kTextBytesPerLine;
  }

  constexpr std::string_view kEsn = "82610345729";
  for (std::size_t i = 0; i < kEsnDigits; ++i)
    state.esn[i] = static_cast<std::uint8_t>(kEsn[i] - '0');

  for (const DefaultShortNumber& entry : kDefaultShortNumbers) {
    ShortNumber number;
    number.entry = entry.entry;
    number.digits = AsciiToDigits(entry.number);
    // Names are padded with blanks to their full length, which the parser insists on.
    number.name.fill(kTextBlank);
    const auto name = AsciiToText(entry.name);
    std::copy(name.begin(), name.end(), number.name.begin());
    state.shortNumbers[number.entry] = number;
  }
  return state;
}

std::string FormatPhoneState(const PhoneState& state) {
  std::string out =
      "# Virtual telephone state. Memory bytes are hexadecimal; \"#\" starts a comment.\n"
      "# short <entry> \"<name, 8 characters>\" \"<digits: 0-9 * # - E F, . for a blank>\"\n";
  out += "esn ";
  // The remainder keeps every digit to one character, as the parser counts characters.
  for (const std::uint8_t digit : state.esn) out += static_cast<char>('0' + digit % 10);
  out += "\n\ncustomer\n";
  AppendHexLines(out, state.customerData, kBytesPerLine, false);
  for (std::size_t slot = 0; slot < kCountrySlots; ++slot) {
    if (!state.countryRecords[slot]) continue;
    out += "\ncountry " + std::to_string(slot) + "\n";
    // Leaves out byte 0, because the slot number already stands on the keyword line.
    AppendHexLines(out, std::span(*state.countryRecords[slot]).subspan(1), kBytesPerLine, false);
  }
  out += "\ntexts\n";
  AppendHexLines(out, state.alternativeTexts, kTextBytesPerLine, true);
  out += "\n";
  for (const auto& [entry, number] : state.shortNumbers) {
    std::string digits;
    for (const std::uint8_t code : number.digits) digits += DigitGlyph(code);
    // Pads single-digit entries with a zero so that the columns line up; ParseNumber reads both
    // forms.
    out += "short " + std::string(entry < 10 ? "0" : "") + std::to_string(entry) + " \"" +
           TextToGlyphs(number.name) + "\" \"" + digits + "\"\n";
  }
  return out;
}

namespace {

// The state file, one line of words at a time: a keyword line, or the
// hexadecimal bytes of the section opened last.
class StateParser {
 public:
  // Nothing, or what is wrong with the line.
  std::optional<std::string> Line(const std::vector<std::string>& words, int lineNumber) {
    // The caller passes no empty lines, so there is a first word. Keywords are tested before
    // bytes, and none can be mistaken for one because a byte has exactly two characters.
    const std::string& keyword = words[0];
    if (keyword == "esn") return Esn(words);
    if (keyword == "customer" || keyword == "texts") return ByteSection(words, lineNumber);
    if (keyword == "country") return Country(words, lineNumber);
    if (keyword == "short") return Short(words);
    // Applies only until a section has been opened. After that, a misspelt keyword is reported as
    // a bad hexadecimal byte.
    if (section.bytes == nullptr) return "unknown keyword " + keyword;
    for (const std::string& word : words) {
      const auto byte = ParseHexByte(word);
      if (!byte) return "not a hexadecimal byte: " + word;
      section.bytes->push_back(*byte);
    }
    return std::nullopt;
  }

  // Every section complete and the required ones there: the state.
  bool Finish(PhoneState& state, std::string& error) {
    // Sizes can be judged only now, because a section's bytes may be spread over any number of
    // lines.
    for (const Section& s : sections) {
      if (s.bytes->size() != s.size) {
        error = "line " + std::to_string(s.line) + ": " + s.name + " holds " +
                std::to_string(s.bytes->size()) + " bytes, not " + std::to_string(s.size);
        return false;
      }
    }
    // A section that was opened but left empty has already failed the size check, so an empty
    // vector here means the keyword never appeared. Country records and short numbers are
    // optional.
    if (!seenEsn || customer.empty() || texts.empty()) {
      error = "the esn, customer and texts sections are required";
      return false;
    }
    // The size check above guarantees that these copies fill their arrays exactly.
    std::copy(customer.begin(), customer.end(), parsed.customerData.begin());
    std::copy(texts.begin(), texts.end(), parsed.alternativeTexts.begin());
    for (std::size_t slot = 0; slot < kCountrySlots; ++slot) {
      if (!parsed.countryRecords[slot]) continue;
      (*parsed.countryRecords[slot])[0] = static_cast<std::uint8_t>(slot);
      // The file's bytes go in from byte 1, behind the slot number.
      std::copy(countries[slot].begin(), countries[slot].end(),
                parsed.countryRecords[slot]->begin() + 1);
    }
    // The caller's state is replaced only here, so a file with a mistake leaves it as it was.
    state = parsed;
    return true;
  }

 private:
  std::optional<std::string> Esn(const std::vector<std::string>& words) {
    if (words.size() != 2 || words[1].size() != kEsnDigits) return "esn needs 11 digits";
    for (std::size_t i = 0; i < kEsnDigits; ++i) {
      const char c = words[1][i];
      if (c < '0' || c > '9') return "esn needs 11 digits";
      parsed.esn[i] = static_cast<std::uint8_t>(c - '0');
    }
    seenEsn = true;
    return std::nullopt;
  }

  std::optional<std::string> ByteSection(const std::vector<std::string>& words, int lineNumber) {
    const std::string& keyword = words[0];
    if (words.size() != 1) return keyword + " stands alone on its line";
    const bool isCustomer = keyword == "customer";
    std::vector<std::uint8_t>& bytes = isCustomer ? customer : texts;
    if (!bytes.empty()) return keyword + " given twice";
    section = {keyword, &bytes, isCustomer ? kCustomerDataSize : kAlternativeTextsSize, lineNumber};
    // The copy in the list shares the byte pointer, so Finish sees the bytes that later lines add
    // through the open section.
    sections.push_back(section);
    return std::nullopt;
  }

  std::optional<std::string> Country(const std::vector<std::string>& words, int lineNumber) {
    const auto slot =
        words.size() == 2 ? ParseNumber(words[1], 0, kCountrySlots - 1) : std::nullopt;
    if (!slot) return "country needs a slot 0..7";
    if (parsed.countryRecords[*slot]) return "country slot given twice";
    // An empty record marks the slot as given. Its bytes gather in countries and are moved in by
    // Finish.
    parsed.countryRecords[*slot] = CountryRecord{};
    section = {"country " + words[1], &countries[*slot], kCountryRecordSize - 1, lineNumber};
    sections.push_back(section);
    return std::nullopt;
  }

  std::optional<std::string> Short(const std::vector<std::string>& words) {
    if (words.size() != 4) return "short needs entry, name and digits";
    const auto entry = ParseNumber(words[1], 1, kMaxShortEntry);
    const auto name = Unquote(words[2]);
    const auto digits = Unquote(words[3]);
    if (!entry) return "short number entry outside 1..99";
    if (!name || !digits) return "short number name and digits are quoted";
    const auto nameCodes = GlyphsToText(*name);
    // Shorter names need their blanks inside the quotes: a four-letter name is followed by four
    // blanks.
    if (!nameCodes || nameCodes->size() != kShortNameLength) {
      return "short number name is not 8 telephone characters";
    }
    ShortNumber number;
    number.entry = *entry;
    std::copy(nameCodes->begin(), nameCodes->end(), number.name.begin());
    if (digits->size() > kMaxShortDigits) return "more than 32 digits";
    for (const char c : *digits) {
      const auto code = DigitCode(c);
      if (!code) return std::string("not a digit: ") + c;
      number.digits.push_back(*code);
    }
    // Refused rather than overwritten, so an entry copied by mistake does not silently replace
    // another.
    if (parsed.shortNumbers.contains(*entry)) return "short entry given twice";
    parsed.shortNumbers[*entry] = number;
    return std::nullopt;
  }

  PhoneState parsed;
  std::vector<std::uint8_t> customer;
  std::vector<std::uint8_t> texts;
  std::array<std::vector<std::uint8_t>, kCountrySlots> countries;
  bool seenEsn = false;
  Section section;
  std::vector<Section> sections;
};

}  // namespace

bool ParsePhoneState(std::string_view text, PhoneState& state, std::string& error) {
  StateParser parser;
  std::vector<std::string> words;
  int lineNumber = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t end = text.find('\n', position);
    // The last line needs no line break. The position then lands one past the end, which finishes
    // the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(position, end - position);
    position = end + 1;
    ++lineNumber;
    std::optional<std::string> wrong;
    if (!SplitWords(line, words)) {
      wrong = "unterminated quote";
    } else if (!words.empty()) {
      wrong = parser.Line(words, lineNumber);
    }
    if (wrong) {
      error = "line " + std::to_string(lineNumber) + ": " + *wrong;
      return false;
    }
  }
  return parser.Finish(state, error);
}

bool LoadOrCreateState(const std::string& path, PhoneState& state, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Only a missing file leads to a new one. With any other error, such as denied access, the
    // file may exist and must not be replaced by defaults.
    if (errno != ENOENT) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    state = DefaultPhoneState();
    return SaveState(path, state, error);
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!ParsePhoneState(text.str(), state, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

namespace {

// Writes the bytes to a temporary file beside the target, flushes it and
// renames it over the target.
bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
  // Lies in the target's directory because rename works only within one file system. The process
  // number keeps two running programs from sharing a temporary file.
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = temporary + ": " + std::strerror(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    // A signal may interrupt the write before anything is written, so it is tried again. Other
    // failures leave the count short, which is detected below.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  const bool flushed = written == bytes.size() && fsync(fd) == 0;
  // Kept because close and unlink may change errno.
  const int savedErrno = errno;
  const bool closed = close(fd) == 0;
  // The tests run in order, so the rename happens only after a complete write and a good close. On
  // failure the temporary file is removed and the old target stays.
  if (!flushed || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(flushed && closed ? errno : savedErrno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool SaveState(const std::string& path, const PhoneState& state, std::string& error) {
  const std::string text = FormatPhoneState(state);
  return ReplaceFile(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

std::array<std::uint8_t, kConfigFileSize> ConfigFileImage(const PhoneState& state) {
  std::array<std::uint8_t, kConfigFileSize> image{};
  // The iterator runs through the image from one part to the next, so the order of the copies is
  // the layout of the file: signature, customer data, country records, texts.
  auto out = std::copy(kConfigSignature.begin(), kConfigSignature.end(), image.begin());
  out = std::copy(state.customerData.begin(), state.customerData.end(), out);
  for (std::size_t slot = 0; slot < kCountrySlots; ++slot) {
    CountryRecord record{};
    // A slot without a record still takes its full space, zeros behind its own number, so the
    // texts start at the same offset however many records exist.
    record[0] = static_cast<std::uint8_t>(slot);
    if (state.countryRecords[slot]) record = *state.countryRecords[slot];
    out = std::copy(record.begin(), record.end(), out);
  }
  std::copy(state.alternativeTexts.begin(), state.alternativeTexts.end(), out);
  return image;
}

bool WriteConfigFile(const std::string& path, const PhoneState& state, std::string& error) {
  // An earlier configuration file survives a failed write, as ReplaceFile swaps it only at the
  // end.
  return ReplaceFile(path, ConfigFileImage(state), error);
}

}  // namespace type7402::vphone
