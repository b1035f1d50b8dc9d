#include "link/trace/trace_merge.h"

#include <algorithm>

namespace type7402 {

std::size_t TraceMerge::AddSource() {
  sources.emplace_back();
  return sources.size() - 1;
}

std::uint64_t TraceMerge::LineMs(std::string_view line) {
  std::uint64_t ms = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') break;
    ms = ms * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return ms;
}

void TraceMerge::Add(std::size_t source, std::string_view line) {
  if (source >= sources.size() || sources[source].ended) return;
  Source& from = sources[source];
  // A source's lines come in time order; one that does not is kept in
  // order all the same, at the time already promised.
  const std::uint64_t ms = std::max(LineMs(line), from.nothingBeforeMs);
  from.kept.push_back(Line{ms, std::string(line)});
  from.nothingBeforeMs = ms;
  Release(false);
}

void TraceMerge::NothingBefore(std::size_t source, std::uint64_t ms) {
  if (source >= sources.size() || ms <= sources[source].nothingBeforeMs) return;
  sources[source].nothingBeforeMs = ms;
  Release(false);
}

void TraceMerge::End(std::size_t source) {
  if (source >= sources.size()) return;
  sources[source].ended = true;
  Release(false);
}

void TraceMerge::Flush() { Release(true); }

void TraceMerge::Release(bool all) {
  while (true) {
    Source* earliest = nullptr;
    for (Source& source : sources) {
      if (!source.kept.empty() &&
          (earliest == nullptr || source.kept.front().ms < earliest->kept.front().ms)) {
        earliest = &source;
      }
    }
    if (earliest == nullptr) return;
    const std::uint64_t ms = earliest->kept.front().ms;
    if (!all) {
      // A source with lines kept has none earlier to come; an open one
      // without may still have.
      const bool mayPrecede = std::ranges::any_of(sources, [ms](const Source& source) {
        return !source.ended && source.kept.empty() && source.nothingBeforeMs < ms;
      });
      if (mayPrecede) return;
    }
    sink.WriteLine(earliest->kept.front().text);
    earliest->kept.pop_front();
  }
}

}  // namespace type7402
