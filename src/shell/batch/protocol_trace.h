#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/port/serial_port_service.h"
#include "link/trace/trace_merge.h"
#include "link/trace/trace_writer.h"
#include "platform/files/trace_file.h"

namespace type7402 {

// The protocol trace of a run (--trace=FILE): one file, and a writer on
// the tap of every link attached to it. Open it before any byte goes to a
// telephone, attach each link while it is in use, close it after the
// terminal is given back. The lines of all writers, here and in the ports'
// own processes, go into the file in time order.
class ProtocolTrace final : private TraceSink {
 public:
  // Creates FILE (see TraceFile::Create). Null, and `failure`, when it
  // cannot be created. `elapsedMs` stamps the lines; the file's timer
  // waits with `waits`.
  static std::unique_ptr<ProtocolTrace> Open(WaitSources& waits, const std::string& path,
                                             CallResult& failure,
                                             std::function<std::uint64_t()> elapsedMs);
  // The line for stderr of a trace file that failed: "type7402: --trace:
  // PATH: ...".
  static std::string FailureLine(const CallResult& failure);
  ~ProtocolTrace() { Close(); }
  ProtocolTrace(const ProtocolTrace&) = delete;
  ProtocolTrace& operator=(const ProtocolTrace&) = delete;

  // Traces every byte and event of `link` until Detach; a non-empty
  // `device` names the port on each of its lines (for runs with several).
  void Attach(SerialPortService& link, std::string device = {});
  void Detach(SerialPortService& link);
  // A trace made elsewhere (in a port's own process, on the same clock):
  // its number for the calls below, until EndSource.
  std::size_t AddSource() { return merge.AddSource(); }
  // Whole lines a TraceWriter of `source` made, each ending in '\n'.
  void AppendLines(std::size_t source, std::string_view lines);
  // The writer of `source` is at `ms`: no line of it earlier will follow.
  void SourceAt(std::size_t source, std::uint64_t ms) { merge.NothingBefore(source, ms); }
  void EndSource(std::size_t source) { merge.End(source); }
  // Detaches every link, writes what is left and closes the file. The line
  // for stderr when a write failed and the trace stopped, else empty.
  std::string Close();

 private:
  ProtocolTrace(std::unique_ptr<TraceFile> file, std::function<std::uint64_t()> elapsedMs);
  void WriteLine(std::string_view line) override;

  // Where the writer of an attached link puts its lines: its source of the
  // merge.
  class SourceSink final : public TraceSink {
   public:
    SourceSink(ProtocolTrace& givenTrace, std::size_t givenSource)
        : trace(givenTrace), source(givenSource) {}
    void WriteLine(std::string_view line) override { trace.AppendLines(source, line); }
    void NothingBefore(std::uint64_t ms) override { trace.SourceAt(source, ms); }

   private:
    ProtocolTrace& trace;
    std::size_t source;
  };
  struct Attached {
    SerialPortService* link = nullptr;
    std::size_t source = 0;
    std::unique_ptr<SourceSink> sink;
    std::unique_ptr<TraceWriter> writer;
  };

  std::unique_ptr<TraceFile> file;
  TraceMerge merge{static_cast<TraceSink&>(*this)};
  std::function<std::uint64_t()> elapsedMs;
  std::vector<Attached> attached;
  std::string closedFailure;
};

// Attaches `link` to `trace` (when there is one) for the lifetime of this
// object.
class TraceAttachment {
 public:
  TraceAttachment(ProtocolTrace* givenTrace, SerialPortService& givenLink, std::string device = {})
      : trace(givenTrace), link(givenLink) {
    if (trace != nullptr) trace->Attach(link, std::move(device));
  }
  ~TraceAttachment() {
    if (trace != nullptr) trace->Detach(link);
  }
  TraceAttachment(const TraceAttachment&) = delete;
  TraceAttachment& operator=(const TraceAttachment&) = delete;

 private:
  ProtocolTrace* trace;
  SerialPortService& link;
};

}  // namespace type7402
