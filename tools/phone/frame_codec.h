#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace type7402::vphone {

inline constexpr std::uint8_t kAcknowledge = 0xBB;
inline constexpr std::uint8_t kEndOfBlock = 0xBD;
inline constexpr std::size_t kMaxFrameLength = 255;

// The checksum of a frame of the given data bytes: both nibbles of the
// length plus every data byte, modulo 256.
std::uint8_t FrameChecksum(std::span<const std::uint8_t> frameData);

// A frame on the line: the length as two nibble bytes, the data, the
// checksum as two nibble bytes (high first). At most 255 data bytes.
std::vector<std::uint8_t> EncodeFrame(std::span<const std::uint8_t> frameData);

// Nibble mode: every byte as its high and low nibble.
std::vector<std::uint8_t> ToNibbles(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> FromNibbles(std::span<const std::uint8_t> nibbles);

// Cuts a block into frames of at most maxFrameLength frame bytes, in nibble
// mode after expanding it; the last frame carries the rest.
std::vector<std::vector<std::uint8_t>> SplitIntoFrames(std::span<const std::uint8_t> block,
                                                       std::size_t maxFrameLength, bool nibbleMode);

}  // namespace type7402::vphone
