// Any bytes from the far end: split at any point the decoder gives the same
// line bytes and events as fed whole; every negotiation answer is one
// three-byte option command; and the line's bytes encoded for the wire
// decode back unchanged.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/serial/telnet_codec.h"
#include "support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using type7402::TelnetEvent;
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data, size);
  // The first byte chooses where the rest is split.
  const std::span<const std::uint8_t> wire = input.subspan(1);
  const std::size_t split = wire.empty() ? 0 : input[0] % (wire.size() + 1);

  type7402::TelnetDecoder whole;
  std::vector<std::uint8_t> wholeData;
  std::vector<TelnetEvent> wholeEvents;
  whole.Feed(wire, wholeData, wholeEvents);

  type7402::TelnetDecoder parts;
  std::vector<std::uint8_t> partData;
  std::vector<TelnetEvent> partEvents;
  parts.Feed(wire.first(split), partData, partEvents);
  parts.Feed(wire.subspan(split), partData, partEvents);
  FUZZ_CHECK(partData == wholeData);
  FUZZ_CHECK(partEvents == wholeEvents);
  FUZZ_CHECK(wholeData.size() <= wire.size());

  type7402::TelnetNegotiation negotiation;
  std::vector<std::uint8_t> answers;
  negotiation.Start(answers);
  for (const TelnetEvent& event : wholeEvents) {
    FUZZ_CHECK(event.value.size() <= type7402::TelnetDecoder::kMostSubnegotiation);
    if (event.kind != TelnetEvent::Kind::kOption) continue;
    answers.clear();
    negotiation.Take(event.verb, event.option, answers);
    FUZZ_CHECK(answers.empty() || (answers.size() == 3 && answers[0] == type7402::telnet::kIac &&
                                   answers[2] == event.option));
  }

  std::vector<std::uint8_t> encoded;
  type7402::AppendTelnetData(wire, encoded);
  type7402::TelnetDecoder again;
  std::vector<std::uint8_t> decoded;
  std::vector<TelnetEvent> none;
  again.Feed(encoded, decoded, none);
  FUZZ_CHECK(none.empty());
  FUZZ_CHECK(std::equal(decoded.begin(), decoded.end(), wire.begin(), wire.end()));
  return 0;
}
