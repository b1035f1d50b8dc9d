#include "platform/wait_source.h"

#include <algorithm>
#include <vector>

#include "platform/services.h"

namespace type7402 {

void RegisterWaitSource(WaitSource* source) {
  WaitSourceList& list = PlatformWaitSources();
  if (source != nullptr && std::ranges::find(list.sources, source) == list.sources.end()) {
    list.sources.push_back(source);
    ++list.generation;
  }
}

void UnregisterWaitSource(WaitSource* source) {
  WaitSourceList& list = PlatformWaitSources();
  if (std::erase(list.sources, source) != 0) ++list.generation;
}

std::span<WaitSource* const> WaitSources() { return PlatformWaitSources().sources; }

}  // namespace type7402
