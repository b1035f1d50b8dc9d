#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace type7402 {

// What a wait source watches at the moment. IdleWait asks each source for
// it once a wait, in one call, so that the answer costs a single look at the
// source's state however many parts it has.
struct WaitInterest {
  // The descriptor to poll, or -1 while there is none (a device that has
  // gone away must answer -1, or its hang-up would wake every wait).
  int fd = -1;
  // False while the source cannot take input (its queue is full): the bytes
  // then wait in the kernel instead of waking every wait.
  bool wantsRead = true;
  // True while the source has bytes queued for the descriptor.
  bool wantsWrite = false;
  // Milliseconds from now until the source must be polled again even with
  // nothing on its descriptor; nothing when it has no deadline. IdleWait only
  // returns by then; the source looks at the time itself on its next poll.
  std::optional<std::uint32_t> deadlineMs;
  // True when the deadline is only where the source wants its descriptor
  // watched again (bytes left to gather end there): at the deadline the
  // wait asks it again and goes on waiting instead of returning.
  bool deadlineWatchesAgain = false;
  // True when the answer holds until the source calls InterestMoved: the
  // waits until then watch what it says without asking again. An answer
  // with a deadline is asked again at every wait, standing or not.
  bool standing = false;
};

class WaitSource;

// The registered sources, and a count that moves whenever one is registered
// or unregistered, so that a wait can keep its descriptor set between calls;
// and the InterestMoved calls of all sources, so that a wait whose sources
// all stand can see at one look that none has moved.
struct WaitSourceList {
  std::vector<WaitSource*> sources;
  std::uint64_t generation = 0;
  std::uint64_t interestMoves = 0;
};

// Something the real clock's IdleWait watches while the program has nothing
// to do: a file descriptor (the terminal, an open serial device) and, if it
// needs one, a deadline of its own (the lone-Esc time of the key decoder).
// IdleWait polls every registered source and returns when one is ready, when
// a deadline passes (but for one that only watches again) or at the next
// tick boundary.
class WaitSource {
 public:
  virtual ~WaitSource() = default;

  // What to watch during the coming wait; asked anew before every wait.
  virtual WaitInterest Interest() const = 0;
  // Called from IdleWait after poll() reported the descriptor; `readable`
  // includes hang-up and error, so the source sees them on its next read.
  virtual void OnReady(bool readable, bool writable) = 0;

  // Counts the InterestMoved calls: a wait that kept a standing answer asks
  // again once this has moved.
  std::uint64_t InterestMoves() const { return interestMoves; }

 protected:
  // A standing answer of Interest no longer holds.
  void InterestMoved() {
    ++interestMoves;
    if (registeredIn != nullptr) ++registeredIn->interestMoves;
  }

 private:
  friend class WaitSources;

  std::uint64_t interestMoves = 0;
  // The list of the registry that holds this source, which counts its moves.
  WaitSourceList* registeredIn = nullptr;
};

// The sources one clock's IdleWait watches, in registration order. The
// program's start-up makes one and hands it to the clock and to everything
// that waits with it; a test makes its own. A source registers while it has
// something to watch and must unregister before it ends.
class WaitSources {
 public:
  WaitSources() = default;
  ~WaitSources();
  WaitSources(const WaitSources&) = delete;
  WaitSources& operator=(const WaitSources&) = delete;

  // Registering a source held already changes nothing.
  void Register(WaitSource* source);
  void Unregister(WaitSource* source);
  // Unregisters every source (a forked child leaves its parent's sources).
  void Clear();
  std::span<WaitSource* const> Sources() const { return list.sources; }
  // What the wait looks at directly, at every wait.
  const WaitSourceList& List() const { return list; }

 private:
  WaitSourceList list;
};

// Registers a source with `waits` for the lifetime of this object.
class WaitRegistration {
 public:
  WaitRegistration(WaitSources& givenWaits, WaitSource* givenSource)
      : waits(givenWaits), source(givenSource) {
    waits.Register(source);
  }
  ~WaitRegistration() { waits.Unregister(source); }
  WaitRegistration(const WaitRegistration&) = delete;
  WaitRegistration& operator=(const WaitRegistration&) = delete;

 private:
  WaitSources& waits;
  WaitSource* source = nullptr;
};

}  // namespace type7402
