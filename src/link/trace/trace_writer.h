#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/port/link_listener.h"

namespace type7402 {

// Where the lines of a trace go: whole lines, each ending in '\n'.
class TraceSink {
 public:
  virtual void WriteLine(std::string_view line) = 0;
  // No line earlier than `ms` will follow: lets a merge of several traces
  // write what it keeps.
  virtual void NothingBefore(std::uint64_t /*ms*/) {}

 protected:
  ~TraceSink() = default;
};

// Turns what the link's tap reports into trace lines,
//   <ms> [<device>] <dir> <hex bytes> <event>
// dir '>' for bytes to the telephone, '<' for bytes from it, '-' for an
// event without bytes. Bytes that travel one way in a row form one group;
// an event names the bytes it consists of (the three test-mode bytes, a
// frame, one display byte), which become a line of their own, so a group
// without an event keeps only the bytes no event claimed.
class TraceWriter final : public LinkListener {
 public:
  // `elapsedMs` gives the time of each line since the trace began; a
  // non-empty `device` follows the time on every line.
  TraceWriter(TraceSink& sink, std::function<std::uint64_t()> elapsedMs, std::string device = {});
  ~TraceWriter() { Finish(); }
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  void ByteSent(std::uint8_t byte) override { AddByte('>', byte); }
  void ByteReceived(std::uint8_t byte) override { AddByte('<', byte); }
  void Event(const LinkEvent& event) override;

  // Writes the bytes still waiting for an event.
  void Finish();

 private:
  struct Group {
    char dir = '-';
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> times;  // when each byte came or went
    std::string event;
  };

  void AddByte(char dir, std::uint8_t byte);
  // Splits the last `count` bytes (all of them for 0) off the latest group
  // going `dir` and names them `event`; an event line of its own when no
  // such group is waiting. Returns false in that case.
  bool Claim(char dir, std::size_t count, std::string event);
  void EventLine(std::string event);
  void WriteGroup(const Group& group);
  void WritePending();

  TraceSink& sink;
  std::function<std::uint64_t()> elapsedMs;
  std::string device;
  std::vector<Group> pending;  // groups since the last event
  std::string line;            // reused for every line
};

}  // namespace type7402
