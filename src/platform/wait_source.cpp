#include "platform/wait_source.h"

#include <algorithm>
#include <vector>

namespace type7402 {
namespace {

std::vector<WaitSource*>& Registry() {
  static std::vector<WaitSource*> sources;
  return sources;
}

}  // namespace

void RegisterWaitSource(WaitSource* source) {
  auto& sources = Registry();
  if (source != nullptr && std::ranges::find(sources, source) == sources.end()) {
    sources.push_back(source);
  }
}

void UnregisterWaitSource(WaitSource* source) { std::erase(Registry(), source); }

std::span<WaitSource* const> WaitSources() { return Registry(); }

}  // namespace type7402
