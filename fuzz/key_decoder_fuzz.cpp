// The key and mouse decoder over arbitrary terminal bytes.
//
// Input: a settings byte (bit 0: UTF-8 terminal; bits 1..2: the pace of the
// timed feeding), a byte that chooses the chunk sizes, then the stream.
// Properties:
// - at most one event per byte fed, however the bytes are timed;
// - the stream fed whole, one byte per read, or in chunks, all at the same
//   moment, decodes to the same events;
// - a pending sequence never waits longer than the broken-sequence pause, and
//   once that has passed nothing is pending any more.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/input/key_decoder.h"
#include "support/fuzz_check.h"
#include "support/fuzz_input.h"

namespace type7402 {
namespace {

constexpr std::size_t kMaxStream = 4096;
constexpr std::uint64_t kStartMs = 1000;
constexpr std::array<std::uint64_t, 4> kPaceMs = {1, 60, 150, 500};

std::vector<InputEvent> TakeAll(KeyDecoder& decoder) {
  std::vector<InputEvent> events;
  InputEvent event;
  while (decoder.Next(event)) events.push_back(event);
  return events;
}

// Lets the pending sequence run out and checks that it is gone then.
void ExpireAll(KeyDecoder& decoder, std::uint64_t nowMs) {
  const std::optional<std::uint32_t> left = decoder.MsUntilExpiry(nowMs);
  if (left) {
    FUZZ_CHECK(*left <= KeyDecoder::kBrokenSequenceMs);
    decoder.Expire(nowMs + *left);
  }
  FUZZ_CHECK(!decoder.MsUntilExpiry(nowMs + KeyDecoder::kBrokenSequenceMs));
}

// Feeds `stream` in pieces of the sizes `sizes` yields, all at one moment.
template <typename Sizes>
std::vector<InputEvent> Decode(bool utf8, std::span<const std::uint8_t> stream, Sizes sizes) {
  KeyDecoder decoder(utf8);
  std::vector<InputEvent> events;
  for (std::size_t fed = 0; fed < stream.size();) {
    const std::span<const std::uint8_t> piece =
        stream.subspan(fed, std::min(sizes(), stream.size() - fed));
    decoder.Feed(piece, kStartMs);
    fed += piece.size();
    for (const InputEvent& event : TakeAll(decoder)) events.push_back(event);
    FUZZ_CHECK(events.size() <= fed);
  }
  ExpireAll(decoder, kStartMs);
  for (const InputEvent& event : TakeAll(decoder)) events.push_back(event);
  FUZZ_CHECK(events.size() <= stream.size());
  return events;
}

}  // namespace
}  // namespace type7402

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace type7402;
  FuzzInput input(data, size);
  const std::uint8_t settings = input.Byte();
  std::uint32_t chunkSeed = input.Byte();
  const std::span<const std::uint8_t> stream = input.Take(kMaxStream);
  const bool utf8 = (settings & 1) != 0;

  const std::vector<InputEvent> whole = Decode(utf8, stream, [&] { return stream.size(); });
  FUZZ_CHECK(whole.size() <= stream.size());
  const std::vector<InputEvent> single = Decode(utf8, stream, [] { return std::size_t{1}; });
  FUZZ_CHECK(single == whole);
  const std::vector<InputEvent> chunked = Decode(utf8, stream, [&] {
    chunkSeed = chunkSeed * 1103515245u + 12345u;
    return std::size_t{chunkSeed >> 16 & 15} + 1;
  });
  FUZZ_CHECK(chunked == whole);

  // One byte a read, spaced out: sequences may now time out between bytes.
  const std::uint64_t paceMs = kPaceMs[settings >> 1 & 3];
  KeyDecoder timed(utf8);
  std::uint64_t nowMs = kStartMs;
  std::size_t events = 0;
  for (std::size_t i = 0; i < stream.size(); ++i, nowMs += paceMs) {
    timed.Feed(stream.subspan(i, 1), nowMs);
    events += TakeAll(timed).size();
    FUZZ_CHECK(events <= i + 1);
  }
  ExpireAll(timed, nowMs);
  events += TakeAll(timed).size();
  FUZZ_CHECK(events <= stream.size());
  return 0;
}
