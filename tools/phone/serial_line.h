#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace type7402::vphone {

using SteadyClock = std::chrono::steady_clock;

enum class Received { kByte, kTimeout, kClosed };

// The telephone's end of the serial line: the master of a new
// pseudo-terminal, or a real serial device. Optionally paced like a 600 baud
// line in both directions.
class SerialLine {
 public:
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;
  ~SerialLine();

  // linkPath, when not empty, becomes a symbolic link to the slave.
  static std::unique_ptr<SerialLine> OpenPseudoTerminal(const std::string& linkPath,
                                                        std::string& error);
  static std::unique_ptr<SerialLine> OpenDevice(const std::string& path, std::string& error);

  // The path the program opens: the slave of the pseudo-terminal, or the device.
  const std::string& Path() const { return path; }
  void SetPace(bool on) { pace = on; }

  // Waits up to timeoutMs for one byte. kClosed: the program closed the line
  // or the telephone is asked to end.
  Received Receive(int timeoutMs, std::uint8_t& byte);
  // False when the line is closed or the telephone is asked to end.
  bool Send(std::span<const std::uint8_t> bytes);
  bool Send(std::uint8_t byte) { return Send(std::span(&byte, 1)); }

  // Someone has the line open (always true for a device).
  bool PeerPresent();
  // Someone had the line open at some time.
  bool PeerSeen() const { return peerSeen; }
  // Sleeps until someone opens the line, at most timeoutMs.
  void WaitForPeer(int timeoutMs);
  // Throws away bytes in both directions, so the next program starts clean.
  void Discard();

 private:
  SerialLine() = default;
  bool ReadAvailable();
  // The oldest byte read, once its time on the line has come, or the
  // time-out at `deadline`.
  Received TakePending(SteadyClock::time_point deadline, std::uint8_t& byte);

  int fd = -1;
  bool isPseudoTerminal = false;
  std::string path;
  std::string linkPath;
  std::optional<termios> originalSettings;
  bool pace = false;
  bool peerSeen = false;
  // Received bytes with the time they have come through the paced line.
  std::deque<std::pair<std::uint8_t, SteadyClock::time_point>> pending;
  SteadyClock::time_point lastArrival{};
  SteadyClock::time_point transmitFreeAt{};
};

// Sleeps until the time given; false when the telephone is asked to end.
bool SleepUntil(SteadyClock::time_point until);

}  // namespace type7402::vphone
