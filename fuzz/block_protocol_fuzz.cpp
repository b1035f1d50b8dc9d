// The block protocol's read, write, type query and test mode, answered by a
// telephone that sends arbitrary bytes over the in-memory line; every
// operation is followed by the end of the exchange.
//
// Input: the operation (byte % 4: read, write, type query, test mode), the
// nibble mode (bit 0) and block number (0..7), for a read the destination's
// size, for a write the frame limit, the count and the data; the rest is the
// telephone's script: chunks of a length byte and that many bytes, the first
// sent at once and each further one as the program sends its next byte.
// Properties:
// - a read stores nothing past the count it reports, nor past its
//   destination, and acknowledges only frames it took (one more at most,
//   the frame too large to store), counting them modulo 256;
// - a write puts on the wire exactly the handshake, the block number and
//   well-formed frames whose data are the caller's bytes in order: all of
//   them and the end byte when it succeeds, a prefix otherwise; it never
//   changes the caller's data;
// - the type query and test mode send their three command bytes and nothing
//   else; a type is only reported when its answer byte came three times;
// - the end of the exchange sends its fixed six bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "link/protocol/phone_link.h"
#include "platform/services.h"
#include "support/fuzz_check.h"
#include "support/fuzz_input.h"
#include "support/memory_serial_driver.h"
#include "support/virtual_clock.h"

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxData = 1200;
constexpr std::size_t kGuardBytes = 64;
constexpr std::uint64_t kReplyDelayUs = 2000;

const Bytes kReadHandshake = {0xCB, 0xC9, 0xC1, 0xCC};
const Bytes kWriteHandshake = {0xCB, 0xC9, 0xC2, 0xCC};
const Bytes kEndExchange = {0xBD, 0xCB, 0xC9, 0xC9, 0xCC, 0xCC};
// The type each answer byte 0x00..0x0B stands for.
constexpr std::array<std::uint8_t, 12> kTypeByAnswer = {0, 1, 2, 3, 4, 7, 7, 5, 7, 7, 7, 6};

// A phone link with COM1 open; the telephone plays its script.
class Exchange {
 public:
  explicit Exchange(std::span<const std::uint8_t> script) {
    FuzzInput chunks(script.data(), script.size());
    while (!chunks.Empty()) {
      const std::span<const std::uint8_t> chunk = chunks.Take(chunks.Byte());
      replies.emplace_back(chunk.begin(), chunk.end());
      delivered.insert(delivered.end(), chunk.begin(), chunk.end());
    }
    FUZZ_CHECK(link.Port().OpenPort(1));
    driver.onSend = [this](std::uint8_t) { Reply(); };
    Reply();
  }

  Bytes Sent() const { return driver.SentBytes(); }

  // Ends the exchange: exactly its six bytes follow what was sent before.
  void End() {
    const std::size_t before = driver.wire.size();
    link.Protocol().EndExchange();
    const Bytes sent = Sent();
    FUZZ_CHECK(sent.size() == before + kEndExchange.size() &&
               std::equal(kEndExchange.begin(), kEndExchange.end(), sent.begin() + before));
  }

  VirtualClock clock;
  MemorySerialDriver driver{clock};
  const Services services{.serial = &driver, .clock = &clock};
  PhoneLink link{services};
  Bytes delivered;  // every byte of the script, in order

 private:
  void Reply() {
    if (next < replies.size()) driver.DeliverAt(clock.NowUs() + kReplyDelayUs, replies[next++]);
  }

  std::vector<Bytes> replies;
  std::size_t next = 0;
};

bool StartsWith(const Bytes& bytes, const Bytes& prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

void CheckRead(FuzzInput& input, std::uint8_t nibble, std::uint8_t blockId) {
  const std::size_t size = input.Word() % (kMaxData + 1);
  Exchange exchange(input.Rest());
  // The destination lies inside a larger buffer, so that a store past it
  // shows even where the memory checker would see none.
  Bytes buffer(size + kGuardBytes);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const Bytes before = buffer;
  PhoneLink& link = exchange.link;
  const TransferResult read = link.Protocol().ReadBlock(
      ReadRequest{blockId, nibble == 1, std::span(buffer).first(size), nullptr});
  const TransferCode result = read.code;

  FUZZ_CHECK(result == TransferCode::kDone || result == TransferCode::kNoHandshake ||
             result == TransferCode::kReceiveError);
  FUZZ_CHECK(read.bytes <= size);
  FUZZ_CHECK(std::equal(buffer.begin() + read.bytes, buffer.end(), before.begin() + read.bytes));
  const Bytes sent = exchange.Sent();
  FUZZ_CHECK(StartsWith(sent, kReadHandshake));
  if (result == TransferCode::kNoHandshake) {
    FUZZ_CHECK(sent == kReadHandshake && read.bytes == 0 && read.frames == 0);
    exchange.End();
    return;
  }
  FUZZ_CHECK(sent.size() > kReadHandshake.size() && sent[kReadHandshake.size()] == blockId);
  const auto acks = static_cast<std::size_t>(
      std::count(sent.begin() + static_cast<std::ptrdiff_t>(kReadHandshake.size() + 1), sent.end(),
                 kAcknowledge));
  FUZZ_CHECK(acks == sent.size() - kReadHandshake.size() - 1);
  // The frame counter is one byte wide: it counts the frames modulo 256.
  FUZZ_CHECK(acks % 256 == read.frames || (acks + 255) % 256 == read.frames);
  exchange.End();
}

// The frames after handshake and block number, taken apart as the telephone
// would: every frame well formed, its data appended to `payload`. Returns
// the bytes left after the last complete frame.
std::span<const std::uint8_t> ParseFrames(std::span<const std::uint8_t> wire, std::uint8_t nibble,
                                          Bytes& payload) {
  while (wire.size() >= 4 && wire[0] <= 15 && wire[1] <= 15) {
    const std::size_t length = wire[0] * 16u + wire[1];
    if (wire.size() < length + 4) break;
    std::uint32_t sum = wire[0] + wire[1];
    const std::span<const std::uint8_t> data = wire.subspan(2, length);
    for (const std::uint8_t byte : data) sum += byte;
    FUZZ_CHECK(wire[2 + length] == (sum >> 4 & 15) && wire[3 + length] == (sum & 15));
    if (nibble == 1) {
      FUZZ_CHECK(length % 2 == 0);
      for (std::size_t i = 0; i < length; i += 2) {
        FUZZ_CHECK(data[i] <= 15 && data[i + 1] <= 15);
        payload.push_back(static_cast<std::uint8_t>(data[i] << 4 | data[i + 1]));
      }
    } else {
      payload.insert(payload.end(), data.begin(), data.end());
    }
    wire = wire.subspan(length + 4);
  }
  return wire;
}

void CheckWrite(FuzzInput& input, std::uint8_t nibble, std::uint8_t blockId) {
  const std::uint16_t maxFrame = input.Byte();
  const auto count = static_cast<std::uint16_t>(input.Word() % (kMaxData + 1));
  const std::span<const std::uint8_t> given = input.Take(input.Word() % (kMaxData + 1));
  Bytes data(given.begin(), given.end());
  const Bytes original = data;
  Exchange exchange(input.Rest());
  PhoneLink& link = exchange.link;
  // The request carries the bytes to send; a count beyond the data cannot be asked for.
  const std::span<const std::uint8_t> source =
      std::span(data).first(std::min<std::size_t>(count, data.size()));
  const TransferCode result =
      link.Protocol()
          .WriteBlock(WriteRequest{blockId, nibble == 1, maxFrame, source, nullptr})
          .code;

  FUZZ_CHECK(result == TransferCode::kDone || result == TransferCode::kNoHandshake ||
             result == TransferCode::kTransmitError || result == TransferCode::kWriteDataError);
  FUZZ_CHECK(data == original);
  const Bytes sent = exchange.Sent();
  FUZZ_CHECK(StartsWith(sent, kWriteHandshake));
  if (result == TransferCode::kNoHandshake) {
    FUZZ_CHECK(sent == kWriteHandshake);
    exchange.End();
    return;
  }
  FUZZ_CHECK(sent.size() > kWriteHandshake.size() && sent[kWriteHandshake.size()] == blockId);
  Bytes payload;
  const std::span<const std::uint8_t> rest =
      ParseFrames(std::span(sent).subspan(kWriteHandshake.size() + 1), nibble, payload);
  FUZZ_CHECK(payload.size() <= source.size());
  FUZZ_CHECK(std::equal(payload.begin(), payload.end(), data.begin()));
  if (result == TransferCode::kDone) {
    FUZZ_CHECK(payload.size() == source.size());
    FUZZ_CHECK(source.empty() ? rest.empty() : (rest.size() == 1 && rest[0] == kEndOfBlock));
  } else {
    FUZZ_CHECK(rest.empty());
  }
  exchange.End();
}

void CheckTypeQuery(FuzzInput& input) {
  Exchange exchange(input.Rest());
  const std::uint8_t type = exchange.link.Protocol().GetPhoneType();
  FUZZ_CHECK(exchange.Sent() == Bytes({kTypeQueryCommand, kTypeQueryCommand, kTypeQueryCommand}));
  FUZZ_CHECK(type <= kPhoneTypeUnknown);
  if (type != kPhoneTypeUnknown) {
    bool voted = false;
    for (std::size_t answer = 0; answer < kTypeByAnswer.size(); ++answer) {
      voted = voted || (kTypeByAnswer[answer] == type &&
                        std::count(exchange.delivered.begin(), exchange.delivered.end(),
                                   static_cast<std::uint8_t>(answer)) >= 3);
    }
    FUZZ_CHECK(voted);
  }
  exchange.End();
}

void CheckTestMode(FuzzInput& input) {
  Exchange exchange(input.Rest());
  exchange.link.Protocol().EnterTestMode();
  FUZZ_CHECK(exchange.Sent() == Bytes({kTestModeCommand, kTestModeCommand, kTestModeCommand}));
  // Listening for the test-mode text ends after 60 ticks and a settling
  // pause, however long the display holds the program.
  const auto holds = static_cast<std::uint64_t>(
      std::count_if(exchange.delivered.begin(), exchange.delivered.end(),
                    [](std::uint8_t byte) { return byte == ':' || byte == ';'; }));
  FUZZ_CHECK(exchange.clock.TickCount() <= 60 + 9 + 2 + holds * 46);
  exchange.End();
}

}  // namespace
}  // namespace type7402

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace type7402;
  FuzzInput input(data, size);
  const std::uint8_t operation = input.Byte();
  const std::uint8_t settings = input.Byte();
  const auto nibble = static_cast<std::uint8_t>(settings & 1);
  const auto blockId = static_cast<std::uint8_t>(settings >> 1 & 7);
  switch (operation % 4) {
    case 0:
      CheckRead(input, nibble, blockId);
      break;
    case 1:
      CheckWrite(input, nibble, blockId);
      break;
    case 2:
      CheckTypeQuery(input);
      break;
    default:
      CheckTestMode(input);
      break;
  }
  return 0;
}
