#include "link/trace/trace_writer.h"

#include <algorithm>
#include <iterator>

#include "link/protocol/block_protocol.h"

namespace type7402 {
namespace {

// A stream of bytes no event claims (line noise) is written out in lines of
// at most this many bytes rather than kept.
constexpr std::size_t kLongestGroup = 512;

// Test mode and type query are sent three times; a handshake is four bytes,
// the end of the exchange five.
constexpr std::size_t kCommandBytes = 3;
constexpr std::size_t kHandshakeBytes = 4;
constexpr std::size_t kEndOfExchangeBytes = 5;

char WireDir(LinkDirection direction) { return direction == LinkDirection::kToPhone ? '>' : '<'; }

void AppendNumber(std::string& out, std::uint64_t value) { out += std::to_string(value); }

void AppendHex(std::string& out, std::uint8_t byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 0x0F]);
}

std::string FrameEvent(const LinkEvent& event) {
  return "frame len=" + std::to_string(event.length) + (event.ok ? " sum=ok" : " sum=bad");
}

}  // namespace

TraceWriter::TraceWriter(TraceSink& givenSink, std::function<std::uint64_t()> givenElapsedMs,
                         std::string givenDevice)
    : sink(givenSink), elapsedMs(std::move(givenElapsedMs)), device(std::move(givenDevice)) {}

void TraceWriter::AddByte(char dir, std::uint8_t byte) {
  if (pending.empty() || pending.back().dir != dir || !pending.back().event.empty() ||
      pending.back().bytes.size() >= kLongestGroup) {
    if (!pending.empty() && pending.back().bytes.size() >= kLongestGroup) WritePending();
    pending.push_back(Group{.dir = dir, .bytes = {}, .times = {}, .event = {}});
  }
  pending.back().bytes.push_back(byte);
  pending.back().times.push_back(elapsedMs());
}

bool TraceWriter::Claim(char dir, std::size_t count, std::string event) {
  const auto group = std::find_if(pending.rbegin(), pending.rend(), [dir](const Group& g) {
    return g.dir == dir && g.event.empty();
  });
  if (group == pending.rend()) {
    EventLine(std::move(event));
    return false;
  }
  if (count == 0 || count >= group->bytes.size()) {
    group->event = std::move(event);
    return true;
  }
  Group claimed{.dir = dir, .bytes = {}, .times = {}, .event = std::move(event)};
  const std::size_t keep = group->bytes.size() - count;
  claimed.bytes.assign(group->bytes.begin() + static_cast<std::ptrdiff_t>(keep),
                       group->bytes.end());
  claimed.times.assign(group->times.begin() + static_cast<std::ptrdiff_t>(keep),
                       group->times.end());
  group->bytes.resize(keep);
  group->times.resize(keep);
  pending.insert(group.base(), std::move(claimed));
  return true;
}

void TraceWriter::EventLine(std::string event) {
  pending.push_back(
      Group{.dir = '-', .bytes = {}, .times = {elapsedMs()}, .event = std::move(event)});
}

void TraceWriter::Event(const LinkEvent& event) {
  const std::string value = std::to_string(event.value);
  switch (event.kind) {
    case LinkEventKind::kTestModeRequest:
      Claim('>', kCommandBytes, "testmode");
      break;
    case LinkEventKind::kTestModeEntry:
      EventLine(event.ok ? "testmode entered" : "timeout testmode");
      break;
    case LinkEventKind::kTypeQuery:
      Claim('>', kCommandBytes, "type");
      break;
    case LinkEventKind::kTypeAnswer:
      Claim('<', 0, event.ok ? "type answer=" + value : "timeout type");
      break;
    case LinkEventKind::kHandshake:
      Claim('>', kHandshakeBytes,
            std::string(event.direction == LinkDirection::kFromPhone ? "handshake read block="
                                                                     : "handshake write block=") +
                value);
      break;
    case LinkEventKind::kHandshakeAcknowledge:
      if (event.ok) {
        Claim('<', 1, "ack");
      } else {
        EventLine("timeout ack");
      }
      break;
    case LinkEventKind::kFrame:
      if (event.direction == LinkDirection::kToPhone) {
        // Sent whole, so all its line bytes are the frame's.
        Claim('>', kFrameOverhead + event.length, FrameEvent(event));
        if (event.acknowledged) {
          Claim('<', 1, "ack");
        } else {
          EventLine("timeout ack");
        }
      } else {
        // A frame that broke off owns whatever of it arrived.
        Claim('<', event.ok ? kFrameOverhead + event.length : 0, FrameEvent(event));
        if (event.acknowledged) Claim('>', 1, "ack");
      }
      break;
    case LinkEventKind::kEndByte:
      Claim(WireDir(event.direction), 1, "end");
      break;
    case LinkEventKind::kEndOfExchange:
      Claim('>', kEndOfExchangeBytes, "end exchange");
      break;
    case LinkEventKind::kEsnByte:
      Claim(WireDir(event.direction), 1, "esn");
      break;
    case LinkEventKind::kDisplayByte:
      Claim('<', 1, "display");
      break;
    case LinkEventKind::kReceiveFault:
      // The frame and timeout lines around it already show what came.
      return;
  }
  WritePending();
}

void TraceWriter::Finish() { WritePending(); }

void TraceWriter::WritePending() {
  for (const Group& group : pending) {
    if (group.dir != '-' && group.bytes.empty()) continue;
    WriteGroup(group);
  }
  pending.clear();
  // Whatever comes next is stamped from now on.
  sink.NothingBefore(elapsedMs());
}

void TraceWriter::WriteGroup(const Group& group) {
  line.clear();
  AppendNumber(line, group.times.empty() ? elapsedMs() : group.times.front());
  if (!device.empty()) {
    line.push_back(' ');
    line += device;
  }
  line.push_back(' ');
  line.push_back(group.dir);
  for (std::uint8_t byte : group.bytes) {
    line.push_back(' ');
    AppendHex(line, byte);
  }
  if (!group.event.empty()) {
    line.push_back(' ');
    line += group.event;
  }
  line.push_back('\n');
  sink.WriteLine(line);
}

}  // namespace type7402
