/*
 * Keeps one shared list of wait sources in which a pointer appears at most once; adding null or
 * removing an unlisted source changes nothing.
 */
#include "platform/wait_source.h"

#include <algorithm>
#include <vector>

#include "platform/services.h"

namespace type7402 {

void RegisterWaitSource(WaitSource* source) {
  auto& sources = PlatformWaitSources();
  if (source != nullptr && std::ranges::find(sources, source) == sources.end()) {
    sources.push_back(source);
  }
}

void UnregisterWaitSource(WaitSource* source) { std::erase(PlatformWaitSources(), source); }

std::span<WaitSource* const> WaitSources() { return PlatformWaitSources(); }

}  // namespace type7402
