#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "phone/memory/memory_image.h"
#include "phone/short_numbers/short_number_format.h"
#include "platform/clock.h"
#include "platform/wait_source.h"
#include "shell/batch/batch_command.h"
#include "shell/batch/batch_progress.h"
#include "shell/service_log/batch_status.h"
#include "shell/service_log/port_outcome.h"

namespace type7402 {

class Clock;
class PhoneLink;
struct Services;

// What one port is to do. The memory and the records were prepared (and
// their files checked) before any port was opened.
struct BatchJob {
  BatchVerb verb = BatchVerb::kEsn;
  std::string device;
  std::string file;                            // read and export: the FILE to write
  AreaSet areas;                               // read, program, compare: the areas
  const ShortNumberBuffer* records = nullptr;  // import
  ShortNumberChanges importChanges;            // import: what the file's lines lost
  std::uint8_t delayFactor = 18;
  bool listDifferences = false;    // compare: every differing byte
  bool readEsn = false;            // --esn: the ESN read before the operation
  std::vector<std::string> files;  // the command's FILEs, for the outcome
  const std::atomic<bool>* stop = nullptr;
  // Set for a protocol trace: the milliseconds since it began; its lines go
  // to BatchPortOutput::Trace, carrying `traceDevice` when not empty.
  std::function<std::uint64_t()> traceClock;
  std::string traceDevice;
};

// The areas a read, program or compare covers: a read into a configuration
// file (its name holds ".CNF") takes the whole telephone, Alternative Texts
// too; --no-texts leaves them out of a program.
AreaSet BatchAreas(const BatchCommand& command);

// Where a port's run says what it has to say.
class BatchPortOutput {
 public:
  virtual ~BatchPortOutput() = default;
  virtual void Progress(const ProgressReport& report) = 0;
  // A line for stdout, without the device in front.
  virtual void Out(const std::string& line) = 0;
  // A whole line for stderr, "type7402: ...".
  virtual void Error(const std::string& line) = 0;
  // Whole lines of the protocol trace, each ending in '\n'.
  virtual void Trace(std::string_view lines) = 0;
  // What came of the port's run, once, at its end.
  virtual void Outcome(const PortOutcome& outcome) = 0;
  // No trace line earlier than `ms` will follow.
  virtual void TraceNothingBefore(std::uint64_t /*ms*/) {}
};

// The exchange of `job` over `link`, made over `services`, whose port is
// open: runs the operation, prints its result and writes FILE; returns the
// status. What came of it goes into `outcome` as well.
int RunBatchExchange(const BatchJob& job, const Services& services, PhoneLink& link,
                     MemoryImage& memory, BatchPortOutput& output, PortOutcome& outcome);

// The whole run of one port in this process: a serial driver of its own
// over `clock` and `waits`, the device opened and locked as the full-screen program
// opens it (a failure says why, with hints), the exchange, the port closed;
// its outcome handed to `output` at the end.
int RunBatchPort(const BatchJob& job, Clock& clock, WaitSources& waits, MemoryImage& memory,
                 BatchPortOutput& output);

}  // namespace type7402
