#include "platform/time/monotonic_clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/wait_source.h"

namespace type7402 {
namespace {

// The PC timer: its 1193182 Hz input divided by 65536.
constexpr std::uint64_t kTimerInputHz = 1193182;
constexpr std::uint64_t kTimerDivisor = 65536;
constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr std::uint64_t kNsPerUs = 1'000;
constexpr std::uint64_t kUsPerMs = 1'000;

// Monotonic nanoseconds times the timer rate overflow 64 bits after a few
// days of uptime.
__extension__ typedef unsigned __int128 WideUnsigned;

}  // namespace

// The descriptors of one wait, one entry for each registered source (-1
// while a source has nothing to watch, which poll passes over). The list of
// sources is taken again only when a source has been registered or
// unregistered since; what each one watches is asked at every wait, but for
// a standing answer, kept until its source says it moved.
struct PollSet {
  // An entry whose source is asked at the next wait.
  static constexpr std::uint64_t kAsk = ~std::uint64_t{0};

  std::vector<pollfd> fds;
  std::vector<WaitSource*> sources;  // sources[i] owns fds[i]
  // For each entry, the source's InterestMoves when fds[i] was made from a
  // standing answer; kAsk otherwise.
  std::vector<std::uint64_t> standingAt;
  // The registered sources, looked at directly: the wait compares their
  // generation at every wait and after every handler.
  explicit PollSet(const WaitSourceList& list) : registered(&list) {}

  const WaitSourceList* registered;
  std::uint64_t generation = 0;  // registered->generation when taken
  bool taken = false;
  bool readInterest = false;  // what the kept entries were made for
  // Every entry standing, as of registered->interestMoves == movesAt.
  bool allStanding = false;
  std::uint64_t movesAt = 0;
};

namespace {

// Takes the registered sources again when they changed, and forgets the
// standing entries when they were made for the other kind of wait; true
// when every entry stands and none has moved since: the set is ready as it is.
bool KeptAsItIs(PollSet& set, bool readInterest) {
  const WaitSourceList& registered = *set.registered;
  if (!set.taken || set.generation != registered.generation) {
    set.sources.assign(registered.sources.begin(), registered.sources.end());
    set.fds.resize(set.sources.size());
    set.standingAt.assign(set.sources.size(), PollSet::kAsk);
    set.generation = registered.generation;
    set.taken = true;
    set.allStanding = false;
  }
  if (set.readInterest != readInterest) {
    std::fill(set.standingAt.begin(), set.standingAt.end(), PollSet::kAsk);
    set.readInterest = readInterest;
    set.allStanding = false;
  }
  if (set.allStanding && set.movesAt == registered.interestMoves) return true;
  set.movesAt = registered.interestMoves;
  return false;
}

// The nearest of the sources' deadlines, and whether it is only where a
// source wants its descriptor watched again.
struct SourceDeadline {
  std::optional<std::uint32_t> ms;
  bool watchesAgainOnly = false;
};

// The poll entry for what a source watches.
pollfd EntryFor(const WaitInterest& interest, bool readInterest) {
  short events = 0;
  if (interest.fd >= 0) {
    if (readInterest && interest.wantsRead) events |= POLLIN;
    if (interest.wantsWrite) events |= POLLOUT;
  }
  return pollfd{events != 0 ? interest.fd : -1, events, 0};
}

// Asks every source whose entry does not stand what it watches now.
void AskSources(PollSet& set, bool readInterest, SourceDeadline* earliest) {
  // Locals, not the set's members: the compiler must assume that every
  // call into a source may change those, and would load them again.
  WaitSource* const* const sources = set.sources.data();
  pollfd* const fds = set.fds.data();
  std::uint64_t* const standingAt = set.standingAt.data();
  const std::size_t count = set.sources.size();
  std::optional<std::uint32_t> returnMs;  // the deadlines the wait returns at
  std::optional<std::uint32_t> watchMs;   // those that only watch again
  bool allStanding = true;
  for (std::size_t i = 0; i < count; ++i) {
    // A standing answer has no deadline: its entry stays as it was made.
    if (standingAt[i] == sources[i]->InterestMoves()) continue;
    const WaitInterest interest = sources[i]->Interest();
    fds[i] = EntryFor(interest, readInterest);
    const bool standing = interest.standing && !interest.deadlineMs;
    standingAt[i] = standing ? sources[i]->InterestMoves() : PollSet::kAsk;
    allStanding = allStanding && standing;
    if (earliest == nullptr || !interest.deadlineMs) continue;
    std::optional<std::uint32_t>& kind = interest.deadlineWatchesAgain ? watchMs : returnMs;
    kind = std::min(kind.value_or(*interest.deadlineMs), *interest.deadlineMs);
  }
  set.allStanding = allStanding;
  if (earliest == nullptr || (!returnMs && !watchMs)) return;
  earliest->watchesAgainOnly = watchMs && (!returnMs || *watchMs < *returnMs);
  earliest->ms = earliest->watchesAgainOnly ? watchMs : returnMs;
}

// The set of one wait: the clock's reused set, or one of its own for a wait
// begun from inside a source's handler.
class WaitSet {
 public:
  // `readInterest` is false during delays: then only queued output is
  // serviced, so a source that leaves its input unread cannot turn the
  // delay into a spin. `earliest`, when given, gets the nearest of the
  // sources' deadlines.
  WaitSet(bool readInterest, PollSet& shared, bool& sharedBusy, SourceDeadline* earliest = nullptr)
      : set(sharedBusy ? own.emplace(*shared.registered) : shared), busy(sharedBusy) {
    claimed = !busy;
    busy = true;
    // At rest most waits find every answer standing: one look, inline.
    const WaitSourceList& registered = *set.registered;
    if (set.allStanding && set.generation == registered.generation &&
        set.readInterest == readInterest && set.movesAt == registered.interestMoves) {
      return;
    }
    if (!KeptAsItIs(set, readInterest)) AskSources(set, readInterest, earliest);
  }
  ~WaitSet() {
    if (claimed) busy = false;
  }
  WaitSet(const WaitSet&) = delete;
  WaitSet& operator=(const WaitSet&) = delete;

  PollSet& Get() { return set; }

 private:
  // Made only for a wait begun while the shared set is in use.
  std::optional<PollSet> own;
  PollSet& set;
  bool& busy;
  bool claimed = false;
};

// Whether the source of entry `i` is still registered: a source may
// unregister another (or itself) while handling its event.
bool StillRegistered(const PollSet& set, std::size_t i) {
  const WaitSourceList& registered = *set.registered;
  if (set.generation == registered.generation) return true;
  return std::find(registered.sources.begin(), registered.sources.end(), set.sources[i]) !=
         registered.sources.end();
}

// Blocks in ppoll until a descriptor is ready, a signal arrives, `deadlineNs`
// (monotonic) is reached or `withinMs` have passed (none of either: no limit;
// a wait at rest reads no clock), then lets each ready source handle its
// descriptor. What ppoll returned: 0 at the time-out.
int PollUntil(PollSet& set, std::optional<std::uint64_t> deadlineNs,
              std::optional<std::uint32_t> withinMs = std::nullopt) {
  std::optional<std::uint64_t> waitNs;
  if (withinMs) waitNs = std::uint64_t{*withinMs} * kNsPerMs;
  if (deadlineNs) {
    const std::uint64_t now = MonotonicClock::NowNs();
    const std::uint64_t left = *deadlineNs > now ? *deadlineNs - now : 0;
    waitNs = waitNs ? std::min(*waitNs, left) : left;
  }
  timespec timeout{};
  if (waitNs) {
    timeout = timespec{static_cast<time_t>(*waitNs / kNsPerSecond),
                       static_cast<long>(*waitNs % kNsPerSecond)};
  }
  const int ready = ppoll(set.fds.data(), set.fds.size(), waitNs ? &timeout : nullptr, nullptr);
  if (ready <= 0) return ready;  // time-out, or a signal: the caller polls again
  // Handlers cannot change the set itself (a wait inside one has its own).
  const pollfd* const fds = set.fds.data();
  const std::size_t count = set.fds.size();
  for (std::size_t i = 0; i < count; ++i) {
    const short revents = fds[i].revents;
    if (revents == 0) continue;
    if (!StillRegistered(set, i)) continue;
    const bool readable = (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
    const bool writable = (revents & POLLOUT) != 0;
    set.sources[i]->OnReady(readable, writable);
  }
  return ready;
}

}  // namespace

std::uint64_t MonotonicClock::NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * kNsPerSecond +
         static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t MonotonicClock::TicksAt(std::uint64_t monotonicNs) {
  return static_cast<std::uint64_t>(WideUnsigned{monotonicNs} * kTimerInputHz /
                                    (kTimerDivisor * kNsPerSecond));
}

std::uint64_t MonotonicClock::TickStartNs(std::uint64_t tick) {
  const WideUnsigned scaled = WideUnsigned{tick} * kTimerDivisor * kNsPerSecond;
  return static_cast<std::uint64_t>((scaled + kTimerInputHz - 1) / kTimerInputHz);
}

MonotonicClock::MonotonicClock(WaitSources& waits)
    : reusedSet(std::make_unique<PollSet>(waits.List())) {}

MonotonicClock::~MonotonicClock() = default;

std::uint16_t MonotonicClock::Ticks() { return static_cast<std::uint16_t>(TicksAt(NowNs())); }

void MonotonicClock::DelayMs(std::uint32_t pauseMs) {
  // Counted from the call: drawing the frame first is part of the pause.
  DelayUntilUs(NowUs() + std::uint64_t{pauseMs} * kUsPerMs);
}

std::uint64_t MonotonicClock::NowUs() const { return NowNs() / kNsPerUs; }

void MonotonicClock::DelayUntilUs(std::uint64_t deadlineUs) {
  RunBeforeWait();
  const std::uint64_t deadline = deadlineUs * kNsPerUs;
  // Keep the serial transmit queues draining while the program pauses, as
  // the interrupt-driven driver did.
  while (NowNs() < deadline) {
    WaitSet set(false, *reusedSet, reusedBusy);
    PollUntil(set.Get(), deadline);
  }
}

void MonotonicClock::IdleWait() { WaitIdle(std::nullopt); }

void MonotonicClock::IdleWaitUntilUs(std::uint64_t deadlineUs) { WaitIdle(deadlineUs * kNsPerUs); }

void MonotonicClock::WaitIdle(std::optional<std::uint64_t> limitNs) {
  RunBeforeWait();
  std::optional<std::uint64_t> deadline = limitNs;
  if (CountingTicks()) {
    const std::uint64_t nextTick = TickStartNs(TicksAt(NowNs()) + 1);
    deadline = deadline ? std::min(*deadline, nextTick) : nextTick;
  }
  for (;;) {
    SourceDeadline sources;
    WaitSet set(true, *reusedSet, reusedBusy, &sources);
    // A deadline that only has a source watch its descriptor again (the end
    // of a gathering) returns nothing to the caller: the wait goes on with
    // it watched, so that a gathering that found nothing costs no pass of
    // the loop around.
    if (PollUntil(set.Get(), deadline, sources.ms) != 0 || !sources.watchesAgainOnly) return;
    if (deadline && NowNs() >= *deadline) return;
  }
}

}  // namespace type7402
