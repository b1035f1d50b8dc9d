#include "platform/wait_source.h"

#include <algorithm>
#include <vector>

namespace type7402 {
namespace {

WaitSourceList& Registry() {
  static WaitSourceList list;
  return list;
}

}  // namespace

void RegisterWaitSource(WaitSource* source) {
  WaitSourceList& list = Registry();
  if (source != nullptr && std::ranges::find(list.sources, source) == list.sources.end()) {
    list.sources.push_back(source);
    ++list.generation;
  }
}

void UnregisterWaitSource(WaitSource* source) {
  WaitSourceList& list = Registry();
  if (std::erase(list.sources, source) != 0) ++list.generation;
}

std::span<WaitSource* const> WaitSources() { return Registry().sources; }

void WaitSource::CountInterestMoved() { ++Registry().interestMoves; }

const WaitSourceList& RegisteredWaitSources() { return Registry(); }

}  // namespace type7402
