// Any stream of bytes and link events: the trace keeps every byte once and
// in order, and writes nothing but whole lines of the documented shape.
#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "link/trace/trace_writer.h"
#include "support/fuzz_check.h"
#include "support/fuzz_input.h"

namespace {

using type7402::LinkDirection;
using type7402::LinkEvent;
using type7402::LinkEventKind;

// Adds nothing between lines, so each line end found in the text later came from the writer.
class StringSink : public type7402::TraceSink {
 public:
  void WriteLine(std::string_view line) override { text += line; }
  std::string text;
};

// Accepts lower-case digits only: "0a" passes and "0A" does not. The length test comes first, so
// both index reads stay inside the token.
bool IsHexByte(const std::string& token) {
  return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
         std::isxdigit(static_cast<unsigned char>(token[1])) &&
         !std::isupper(static_cast<unsigned char>(token[0])) &&
         !std::isupper(static_cast<unsigned char>(token[1]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  type7402::FuzzInput input(data, size);
  const bool named = (input.Byte() & 1) != 0;
  StringSink sink;
  std::uint64_t now = 0;
  std::vector<std::uint8_t> sent;
  std::vector<std::uint8_t> received;
  {
    // The writer is destroyed at the end of this block, so whatever it writes on destruction is in
    // the text before the checks read it.
    type7402::TraceWriter writer(
        sink, [&now] { return now; }, named ? "COM1" : "");
    while (!input.Empty()) {
      const std::uint8_t op = input.Byte();
      // The top three bits move time on by 0 to 7, so it never runs backwards, and the low two
      // choose the action. Op 0x36 adds 1, and its low bits, 2, make it an event of kind 13 % 12 =
      // 1.
      now += op >> 5;
      switch (op & 3) {
        case 0:
          sent.push_back(input.Byte());
          writer.ByteSent(sent.back());
          break;
        case 1:
          received.push_back(input.Byte());
          writer.ByteReceived(received.back());
          break;
        default: {
          const std::uint8_t shape = input.Byte();
          // Braced initialisers are evaluated in order, so the byte for value is taken before the
          // one for length.
          writer.Event(LinkEvent{
              .kind = static_cast<LinkEventKind>((op >> 2) % 12),
              .direction = (shape & 1) != 0 ? LinkDirection::kFromPhone : LinkDirection::kToPhone,
              .value = input.Byte(),
              .length = input.Byte(),
              .ok = (shape & 2) != 0,
              .acknowledged = (shape & 4) != 0});
          break;
        }
      }
    }
  }
  FUZZ_CHECK(sink.text.empty() || sink.text.back() == '\n');
  std::istringstream lines(sink.text);
  std::string line;
  std::vector<std::uint8_t> tracedSent;
  std::vector<std::uint8_t> tracedReceived;
  std::uint64_t last = 0;
  while (std::getline(lines, line)) {
    std::istringstream tokens(line);
    std::string token;
    FUZZ_CHECK(static_cast<bool>(tokens >> token));
    FUZZ_CHECK(token.find_first_not_of("0123456789") == std::string::npos);
    const std::uint64_t ms = std::stoull(token);
    FUZZ_CHECK(ms >= last);
    last = ms;
    if (named) FUZZ_CHECK(static_cast<bool>(tokens >> token) && token == "COM1");
    FUZZ_CHECK(static_cast<bool>(tokens >> token) && token.size() == 1);
    const char dir = token[0];
    FUZZ_CHECK(dir == '>' || dir == '<' || dir == '-');
    std::size_t bytes = 0;
    bool eventSeen = false;
    while (tokens >> token) {
      // After the first word that is not a hex byte the rest is event text, so a later two-digit
      // value there is not counted as data.
      if (!eventSeen && IsHexByte(token)) {
        (dir == '>' ? tracedSent : tracedReceived)
            .push_back(static_cast<std::uint8_t>(std::stoi(token, nullptr, 16)));
        ++bytes;
      } else {
        FUZZ_CHECK(std::isalpha(static_cast<unsigned char>(token[0])) || eventSeen);
        eventSeen = true;
      }
    }
    FUZZ_CHECK(dir == '-' ? bytes == 0 && eventSeen : bytes > 0);
  }
  // Comparing whole sequences catches lost, repeated and reordered bytes within a direction; the
  // order between the two directions is not compared.
  FUZZ_CHECK(tracedSent == sent);
  FUZZ_CHECK(tracedReceived == received);
  return 0;
}
