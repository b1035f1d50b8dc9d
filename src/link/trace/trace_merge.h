#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "link/trace/trace_writer.h"

namespace type7402 {

// Trace lines of several sources (one writer per port), each source's lines
// in time order, written to one sink in time order across them. A writer
// holds its lines until an event names their bytes, so a port that is
// receiving a long frame writes its first byte's line seconds after the
// other ports have written later ones: a line is kept here until every other
// source still open is known to have nothing earlier (a line as late, a
// NothingBefore as late, or its end). Lines of the same millisecond go in
// the order of the sources.
class TraceMerge {
 public:
  explicit TraceMerge(TraceSink& givenSink) : sink(givenSink) {}
  TraceMerge(const TraceMerge&) = delete;
  TraceMerge& operator=(const TraceMerge&) = delete;

  // A new source, open until End; its number for the calls below.
  std::size_t AddSource();
  // A whole line of `source` (ending in '\n'), at the time it begins with.
  void Add(std::size_t source, std::string_view line);
  // No line of `source` earlier than `ms` will follow.
  void NothingBefore(std::size_t source, std::uint64_t ms);
  // Nothing more comes from `source`.
  void End(std::size_t source);
  // Writes every line still kept, in time order, as if every source had ended.
  void Flush();

  // The time a trace line begins with; 0 when it begins with no number.
  static std::uint64_t LineMs(std::string_view line);

 private:
  struct Line {
    std::uint64_t ms = 0;
    std::string text;
  };
  struct Source {
    std::deque<Line> kept;
    std::uint64_t nothingBeforeMs = 0;
    bool ended = false;
  };

  // Writes the earliest kept line for as long as no open source may still
  // send one earlier; with `all`, until nothing is kept.
  void Release(bool all);

  TraceSink& sink;
  std::vector<Source> sources;
};

}  // namespace type7402
