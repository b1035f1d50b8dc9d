/*
 * Turns the record of a telephone operation into line-based text and tells where two such texts
 * part. MergeStreams puts the bytes of both directions into the time order that Render relies on
 * but does not check. Render then appends header, wire, memory areas and file to one stream, in
 * that fixed order. The texts are compared exactly, so a change to a format, a column width or the
 * order of bytes makes existing fixtures differ. Nothing is kept between calls.
 */
#include "golden_recording.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "support/virtual_clock.h"

namespace type7402::golden {

namespace {

using Direction = GoldenRecording::Direction;

// The two widths shape the fixture text itself; the two diff limits affect only the failure
// message.
constexpr std::size_t kWireBytesPerLine = 16;
constexpr std::size_t kMemoryBytesPerLine = 32;
constexpr std::size_t kDiffContext = 3;
constexpr std::size_t kDiffLinesShown = 12;

// Two digits and the terminator fill the buffer; 0x0A gives "0A".
std::string Hex(std::uint8_t byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

// One line of the transcript: bytes of one direction, the first at `first`,
// each of the others `stepUs` after the one before.
void RenderWireLine(std::ostringstream& out, std::span<const GoldenRecording::WireByte> bytes,
                    std::uint64_t stepUs) {
  // `bytes` must not be empty; RenderWire passes at least one.
  const GoldenRecording::WireByte& first = bytes.front();
  char head[64];
  std::snprintf(head, sizeof head, "%c %10" PRIu64 " %7" PRIu64 " ",
                first.direction == Direction::kToTelephone ? '>' : '<', first.atUs,
                VirtualClock::TicksAt(first.atUs));
  out << head;
  char step[16] = "";
  // A lone byte has no step, but the blank column is still padded so that the bytes line up.
  if (bytes.size() > 1) std::snprintf(step, sizeof step, "+%" PRIu64, stepUs);
  char stepColumn[16];
  std::snprintf(stepColumn, sizeof stepColumn, "%7s ", step);
  out << stepColumn;
  for (const GoldenRecording::WireByte& wireByte : bytes) out << ' ' << Hex(wireByte.byte);
  out << '\n';
}

void RenderWire(std::ostringstream& out, const std::vector<GoldenRecording::WireByte>& wire) {
  out << "wire " << wire.size() << " bytes\n";
  out << "# > program to telephone, < telephone to program; virtual time of the first\n"
         "# byte in microseconds and in ticks, then the microseconds between the bytes\n"
         "#      time-us    tick    step  bytes\n";
  std::size_t start = 0;
  while (start < wire.size()) {
    std::size_t end = start + 1;
    std::uint64_t stepUs = 0;
    if (end < wire.size() && wire[end].direction == wire[start].direction) {
      // The first gap sets the step for the whole run, and the loop's first pass accepts the
      // second byte by definition. Bytes at 0, 1000, 2000 and 5000 give a line of three with
      // +1000, then a line for the last. The times are unsigned, so the list must be in time
      // order.
      stepUs = wire[end].atUs - wire[start].atUs;
      while (end < wire.size() && end - start < kWireBytesPerLine &&
             wire[end].direction == wire[start].direction &&
             wire[end].atUs - wire[end - 1].atUs == stepUs) {
        ++end;
      }
      // Two bytes whose gap the next one does not repeat: the first stands
      // alone, so that the second leads the run it belongs to.
      if (end - start == 2 && end < wire.size() && wire[end].direction == wire[start].direction) {
        // Bytes at 0, 5000, 6000 and 7000: the pair 0 and 5000 is split, and the next line starts
        // at 5000 with +1000. A pair at the end of the wire or before a change of direction stays
        // together.
        end = start + 1;
      }
    }
    RenderWireLine(out, std::span(wire).subspan(start, end - start), stepUs);
    start = end;
  }
}

void RenderArea(std::ostringstream& out, const GoldenRecording::Area& area) {
  out << "area " << area.name << " " << area.bytes.size() << " bytes\n";
  for (std::size_t start = 0; start < area.bytes.size(); start += kMemoryBytesPerLine) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "  %04zX ", start);
    out << offset;
    const std::size_t end = std::min(area.bytes.size(), start + kMemoryBytesPerLine);
    for (std::size_t i = start; i < end; ++i) out << ' ' << Hex(area.bytes[i]);
    out << '\n';
  }
}

// The file's lines as quoted text: bytes outside printable ASCII, quotes and
// backslashes as \xNN, line ends as \r and \n.
void RenderFile(std::ostringstream& out, const GoldenRecording::File& file) {
  // An absent file stays distinct from an empty one, which is written as "0 bytes".
  if (!file.content) {
    out << "file " << file.name << " absent\n";
    return;
  }
  const std::string& content = *file.content;
  out << "file " << file.name << " " << content.size() << " bytes\n";
  std::string line;
  auto flush = [&] {
    out << "  \"" << line << "\"\n";
    line.clear();
  };
  for (const char c : content) {
    // Where char is signed, a byte such as 0x86 would be negative and the range comparisons would
    // mislead.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\r') {
      line += "\\r";
    } else if (byte == '\n') {
      // The line feed is written out before the line is closed, so "a\r\n" in the file becomes one
      // quoted line showing both line ends.
      line += "\\n";
      flush();
    } else if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\') {
      // Escaping the quote and the backslash too, as \x22 and \x5C, keeps file content apart from
      // the escapes added here.
      line += "\\x" + Hex(byte);
    } else {
      line += c;
    }
  }
  // A last line without a line feed is still written, and shows no \n. Content that ends in one
  // leaves nothing over.
  if (!line.empty()) flush();
}

// Line feeds are dropped and carriage returns kept. Texts that differ only in a final line feed
// give equal lists.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace

std::string GoldenRecording::Render() const {
  std::ostringstream out;
  out << "# Recorded by the golden replay test; tests/golden/README.md tells how.\n";
  out << "operation " << operation << "\n";
  out << "telephone " << telephone << "\n";
  // Without the conversion the 8-bit code would be printed as a character.
  out << "message " << int{messageCode} << " " << messageText << "\n";
  for (const std::string& line : shown) out << "shown " << line << "\n";
  RenderWire(out, wire);
  for (const Area& area : memory) RenderArea(out, area);
  if (file) RenderFile(out, *file);
  return out.str();
}

std::vector<GoldenRecording::WireByte> MergeStreams(
    std::span<const GoldenRecording::WireByte> toTelephone,
    std::span<const GoldenRecording::WireByte> toProgram) {
  // The sort is stable, so bytes of one direction with the same time keep the order in which they
  // were sent.
  std::vector<GoldenRecording::WireByte> all(toTelephone.begin(), toTelephone.end());
  all.insert(all.end(), toProgram.begin(), toProgram.end());
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    if (a.atUs != b.atUs) return a.atUs < b.atUs;
    // A byte that arrives when the program sends is what it answers.
    return a.direction == Direction::kToProgram && b.direction == Direction::kToTelephone;
  });
  return all;
}

std::string DescribeDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  const std::vector<std::string> want = Lines(expected);
  const std::vector<std::string> got = Lines(actual);
  std::size_t prefix = 0;
  while (prefix < want.size() && prefix < got.size() && want[prefix] == got[prefix]) ++prefix;
  std::size_t suffix = 0;
  // Counting stops at the common prefix so that no line belongs to both ends. For {a, a} against
  // {a, a, a} the prefix is 2 and the suffix 0: 0 lines replaced by 1. Without the bound the
  // unsigned counts below would wrap.
  while (suffix < want.size() - prefix && suffix < got.size() - prefix &&
         want[want.size() - 1 - suffix] == got[got.size() - 1 - suffix]) {
    ++suffix;
  }
  std::ostringstream out;
  out << "(- the recording, + this run)\n";
  out << "first difference at line " << prefix + 1 << "; " << want.size() - prefix - suffix
      << " expected line(s) replaced by " << got.size() - prefix - suffix << " actual line(s)\n";
  for (std::size_t i = prefix > kDiffContext ? prefix - kDiffContext : 0; i < prefix; ++i) {
    out << "  " << want[i] << "\n";
  }
  auto show = [&](const std::vector<std::string>& lines, char mark) {
    // Only the part between common prefix and common suffix is shown. With 20 such lines, 12 are
    // printed and then "... 8 more".
    const std::size_t end = lines.size() - suffix;
    for (std::size_t i = prefix; i < end && i < prefix + kDiffLinesShown; ++i) {
      out << mark << " " << lines[i] << "\n";
    }
    if (end > prefix + kDiffLinesShown) {
      out << mark << " ... " << end - prefix - kDiffLinesShown << " more\n";
    }
  };
  show(want, '-');
  show(got, '+');
  if (want.size() == got.size() && expected.size() != actual.size()) {
    out << "(the texts differ in their line ends)\n";
  }
  return out.str();
}

}  // namespace type7402::golden
