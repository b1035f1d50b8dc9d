/*
 * Turns blocks of bytes into the form they have on the line and back. A block is cut by
 * SplitIntoFrames, expanded to nibbles first if asked, and each piece can then go through
 * EncodeFrame, which adds length and checksum. The functions keep no state.
 */
#include "frame_codec.h"

#include <algorithm>

namespace type7402::vphone {

std::uint8_t FrameChecksum(std::span<const std::uint8_t> frameData) {
  const std::size_t length = frameData.size();
  // Adds the length as the two nibble bytes sent on the line: a length of 20 adds 1 + 4 = 5.
  unsigned sum = static_cast<unsigned>(length / 16 + length % 16);
  for (const std::uint8_t byte : frameData) sum += byte;
  return static_cast<std::uint8_t>(sum % 256);
}

std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> frameData) {
  // Two nibbles can express at most 255, so data beyond that is cut off before the checksum is
  // taken.
  const std::size_t length = std::min(frameData.size(), kMaxFrameLength);
  const auto data = frameData.first(length);
  const std::uint8_t checksum = FrameChecksum(data);
  std::vector<std::uint8_t> wire;
  // Two length bytes and two checksum bytes surround the data.
  wire.reserve(length + 4);
  wire.push_back(static_cast<std::uint8_t>(length / 16));
  wire.push_back(static_cast<std::uint8_t>(length % 16));
  for (const std::uint8_t byte : data) wire.push_back(byte);
  wire.push_back(checksum / 16);
  wire.push_back(checksum % 16);
  return wire;
}

std::vector<std::uint8_t> ToNibbles(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> nibbles;
  nibbles.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    nibbles.push_back(byte >> 4);
    nibbles.push_back(byte & 15);
  }
  return nibbles;
}

std::vector<std::uint8_t> FromNibbles(std::span<const std::uint8_t> nibbles) {
  std::vector<std::uint8_t> bytes;
  // Joins pairs, so 0x0B and 0x0D give 0xBD. An odd nibble at the end is ignored, and the high
  // bits of each input byte are masked away.
  for (std::size_t i = 0; i + 1 < nibbles.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>((nibbles[i] & 15) << 4 | (nibbles[i + 1] & 15)));
  return bytes;
}

std::vector<std::vector<std::uint8_t>> SplitIntoFrames(std::span<const std::uint8_t> block,
                                                       std::size_t maxFrameLength,
                                                       bool nibbleMode) {
  std::vector<std::uint8_t> expanded;
  if (nibbleMode) {
    expanded = ToNibbles(block);
  } else {
    expanded.assign(block.begin(), block.end());
  }
  std::vector<std::vector<std::uint8_t>> frames;
  // maxFrameLength must not be zero, or start would never advance. In nibble mode it counts
  // nibbles: 100 bytes become 200, which a limit of 64 cuts into 64, 64, 64 and 8. An empty block
  // gives no frames.
  for (std::size_t start = 0; start < expanded.size(); start += maxFrameLength) {
    const std::size_t length = std::min(maxFrameLength, expanded.size() - start);
    const auto first = expanded.begin() + static_cast<std::ptrdiff_t>(start);
    frames.emplace_back(first, first + static_cast<std::ptrdiff_t>(length));
  }
  return frames;
}

}  // namespace type7402::vphone
