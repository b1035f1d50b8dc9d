#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/serial_port_service.h"
#include "link/trace_writer.h"
#include "platform/trace_file.h"

namespace type7402 {

// The protocol trace of a run (--trace=FILE): one file, and a writer on
// the tap of every link attached to it. Open it before any byte goes to a
// telephone, attach each link while it is in use, close it after the
// terminal is given back.
class ProtocolTrace final : private TraceSink {
 public:
  // Creates FILE (see TraceFile::Create). Null, and `error` the line for
  // stderr ("type7402: --trace: PATH: ..."), when it cannot be created.
  // `elapsedMs` stamps the lines; by default the milliseconds since Open.
  static std::unique_ptr<ProtocolTrace> Open(const std::string& path, std::string& error,
                                             std::function<std::uint64_t()> elapsedMs = {});
  ~ProtocolTrace() { Close(); }
  ProtocolTrace(const ProtocolTrace&) = delete;
  ProtocolTrace& operator=(const ProtocolTrace&) = delete;

  // Traces every byte and event of `link` until Detach; a non-empty
  // `device` names the port on each of its lines (for runs with several).
  void Attach(SerialPortService& link, std::string device = {});
  void Detach(SerialPortService& link);
  // Whole lines a TraceWriter made elsewhere (in a port's own process, on
  // the same clock), each ending in '\n'.
  void AppendLines(std::string_view lines) { WriteLine(lines); }
  // Detaches every link, writes what is left and closes the file. The line
  // for stderr when a write failed and the trace stopped, else empty.
  std::string Close();

 private:
  ProtocolTrace(std::unique_ptr<TraceFile> file, std::function<std::uint64_t()> elapsedMs);
  void WriteLine(std::string_view line) override;

  struct Attached {
    SerialPortService* link = nullptr;
    std::unique_ptr<TraceWriter> writer;
  };

  std::unique_ptr<TraceFile> file;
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
