#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace type7402::golden {

// What one telephone operation did, seen from outside the program: the
// bytes each side put on the line with their virtual times, the message the
// technician was shown, the results the operation showed, the memory image
// afterwards and the file it wrote.
struct GoldenRecording {
  enum class Direction : std::uint8_t { kToTelephone, kToProgram };
  struct WireByte {
    Direction direction = Direction::kToTelephone;
    std::uint64_t atUs = 0;
    std::uint8_t byte = 0;
  };
  struct Area {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  struct File {
    std::string name;
    std::optional<std::string> content;  // none: the file is not there
  };

  std::string operation;
  std::string telephone;
  std::vector<WireByte> wire;  // in time order, the telephone's byte first at equal times
  std::uint8_t messageCode = 0;
  std::string messageText;
  std::vector<std::string> shown;
  std::vector<Area> memory;
  std::optional<File> file;

  // The recording as the text of its fixture file.
  std::string Render() const;
};

// Both streams in one list, ordered by time.
std::vector<GoldenRecording::WireByte> MergeStreams(
    std::span<const GoldenRecording::WireByte> toTelephone,
    std::span<const GoldenRecording::WireByte> toProgram);

// "" when the texts are equal; otherwise where they part, as the expected
// lines (-) against the actual ones (+) with a little context before.
std::string DescribeDifference(const std::string& expected, const std::string& actual);

}  // namespace type7402::golden
