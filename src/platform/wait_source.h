#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace type7402 {

// Something the real clock's IdleWait watches while the program has nothing
// to do: a file descriptor (the terminal, an open serial device) and, if it
// needs one, a deadline of its own (the lone-Esc time of the key decoder).
// IdleWait polls every registered source and returns when one is ready, when
// a deadline passes or at the next tick boundary.
class WaitSource {
 public:
  virtual ~WaitSource() = default;

  // The descriptor to poll for reading, or -1 while there is none (a device
  // that has gone away must answer -1, or its hang-up would wake every wait).
  virtual int WaitFd() const = 0;
  // False while the source cannot take input (its queue is full): the bytes
  // then wait in the kernel instead of waking every wait.
  virtual bool WantsRead() const { return true; }
  // True while the source has bytes queued for the descriptor.
  virtual bool WantsWrite() const { return false; }
  // Called from IdleWait after poll() reported the descriptor; `readable`
  // includes hang-up and error, so the source sees them on its next read.
  virtual void OnReady(bool readable, bool writable) = 0;
  // Milliseconds from now until the source must be polled again even with
  // nothing on its descriptor; nothing when it has no deadline. IdleWait only
  // returns by then; the source looks at the time itself on its next poll.
  virtual std::optional<std::uint32_t> NextDeadlineMs() const { return std::nullopt; }
};

// The sources IdleWait watches, in registration order. A source registers
// while it has something to watch and must unregister before it ends.
void RegisterWaitSource(WaitSource* source);
void UnregisterWaitSource(WaitSource* source);
std::span<WaitSource* const> WaitSources();
// Moves whenever a source is registered or unregistered: a list taken from
// WaitSources is current while it has not moved.
std::uint64_t WaitSourceGeneration();

// Registers a source for the lifetime of this object.
class WaitRegistration {
 public:
  explicit WaitRegistration(WaitSource* givenSource) : source(givenSource) {
    RegisterWaitSource(source);
  }
  ~WaitRegistration() { UnregisterWaitSource(source); }
  WaitRegistration(const WaitRegistration&) = delete;
  WaitRegistration& operator=(const WaitRegistration&) = delete;

 private:
  WaitSource* source = nullptr;
};

}  // namespace type7402
