#include "platform/input/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/video_memory.h"

namespace type7402 {
namespace {

constexpr int kCellPixels = 8;
constexpr KeyCode kKeyRedraw{12, 0};   // Ctrl-L
constexpr KeyCode kKeySuspend{26, 0};  // Ctrl-Z
// Cells beyond this (a very wide terminal) keep to the 16-bit pixel range.
constexpr int kMaxCell = 0xFFFF / kCellPixels;

}  // namespace

TerminalInput::TerminalInput(int givenFd, bool givenMousePresent, bool utf8Input,
                             std::function<std::uint64_t()> givenNowMs)
    : fd(givenFd),
      mousePresent(givenMousePresent),
      nowMs(std::move(givenNowMs)),
      decoder(utf8Input) {}

bool TerminalInput::ReadKey(KeyCode& key) {
  if (!drained) Pump();
  TakeEvents();
  if (keys.empty()) {
    // A lone Esc becomes a key once its time is up, with nothing to read.
    if (decoder.SequencePending()) ++inputMoves;
    return false;
  }
  key = keys.front();
  keys.pop_front();
  ++inputMoves;
  InterestMoved();
  if (key == kKeyInsert) insertActive = !insertActive;
  return true;
}

void TerminalInput::Read(std::uint16_t& x, std::uint16_t& y, std::uint16_t& buttons) {
  if (!drained) Pump();
  TakeEvents();
  if (clickedButtons != 0 && nowMs() - clickAtMs > kClickHoldMs) clickedButtons = 0;
  x = pointerX;
  y = pointerY;
  buttons = heldButtons | clickedButtons;
  if (clickedButtons != 0) ++inputMoves;
  clickedButtons = 0;
}

void TerminalInput::OnReady(bool readable, bool) {
  if (!readable) return;
  ++inputMoves;
  drained = false;
  Pump();
  TakeEvents();
}

WaitInterest TerminalInput::Interest() const {
  WaitInterest interest;
  interest.fd = closed ? -1 : fd;
  interest.wantsRead = HasRoom();
  // What changes what this answers from says so.
  interest.standing = true;
  std::optional<std::uint32_t>& deadline = interest.deadlineMs;
  if (decoder.SequencePending()) deadline = decoder.MsUntilExpiry(nowMs());
  if (heldButtons != 0)
    deadline = std::min(deadline.value_or(kHeldButtonWakeMs), kHeldButtonWakeMs);
  return interest;
}

void TerminalInput::Pump() {
  InterestMoved();
  std::array<std::uint8_t, kReadChunk> buffer{};
  while (!closed && HasRoom()) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, 0);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      drained = polled == 0;
      break;
    }
    const ssize_t count = read(fd, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) break;
    if (count <= 0) {
      // End of input or an error such as EIO after a hang-up: stop watching
      // the descriptor, or every wait would wake at once.
      closed = true;
      break;
    }
    decoder.Feed(std::span(buffer.data(), static_cast<std::size_t>(count)), nowMs());
    if (static_cast<std::size_t>(count) < buffer.size()) {
      // A terminal read gives what is there: the descriptor is empty now.
      drained = true;
      break;
    }
  }
}

void TerminalInput::TakeDecoded() {
  ++inputMoves;
  InterestMoved();
  if (decoder.SequencePending()) decoder.Expire(nowMs());
  for (InputEvent event; decoder.Next(event);) {
    if (event.isMouse) {
      Take(event.mouse);
    } else if (event.key == kKeyRedraw && redrawKey) {
      redrawKey();
    } else if (event.key == kKeySuspend && suspendKey) {
      suspendKey();
    } else if (Fits() || (keyTakenHidden && keyTakenHidden(event.key))) {
      keys.push_back(event.key);
    }
  }
}

void TerminalInput::Take(const MouseReport& report) {
  if (!mousePresent || report.wheel) return;
  std::uint16_t bit = 0;
  if (report.button == MouseReport::kLeft) bit = kLeftBit;
  if (report.button == MouseReport::kRight) bit = kRightBit;
  if (report.button == MouseReport::kAnyButton) bit = kLeftBit | kRightBit;
  // Where the 80 x 25 screen is not (beyond it, or while the notice replaces
  // it) the pointer does not go and no button goes down; a release there
  // still lets go.
  const bool onScreen = report.column <= kScreenColumns && report.row <= kScreenRows;
  if (!onScreen || !Fits()) {
    if (report.release) heldButtons &= static_cast<std::uint16_t>(~bit);
    return;
  }
  pointerX = static_cast<std::uint16_t>((std::min<int>(report.column, kMaxCell) - 1) * kCellPixels);
  pointerY = static_cast<std::uint16_t>((std::min<int>(report.row, kMaxCell) - 1) * kCellPixels);
  if (report.motion) return;
  if (report.release) {
    heldButtons &= static_cast<std::uint16_t>(~bit);
  } else {
    heldButtons |= bit;
    clickedButtons |= bit;
    clickAtMs = nowMs();
  }
}

}  // namespace type7402
