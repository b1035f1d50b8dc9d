#include "platform/wait_source.h"

#include <algorithm>
#include <vector>

namespace type7402 {

WaitSources::~WaitSources() { Clear(); }

void WaitSources::Register(WaitSource* source) {
  if (source != nullptr && std::ranges::find(list.sources, source) == list.sources.end()) {
    list.sources.push_back(source);
    source->registeredIn = &list;
    ++list.generation;
  }
}

void WaitSources::Unregister(WaitSource* source) {
  if (std::erase(list.sources, source) != 0) {
    source->registeredIn = nullptr;
    ++list.generation;
  }
}

void WaitSources::Clear() {
  for (WaitSource* source : list.sources) source->registeredIn = nullptr;
  if (!list.sources.empty()) ++list.generation;
  list.sources.clear();
}

}  // namespace type7402
