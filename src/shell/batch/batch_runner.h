#pragma once

#include <span>
#include <string>

#include "platform/calendar.h"
#include "platform/clock.h"
#include "platform/wait_source.h"
#include "shell/batch/batch_command.h"

namespace type7402 {

// Runs a command without the screen: `parameters` follow the command word.
// Refusals come before any port is opened; then every port runs its
// exchange in a process of its own, at the same time as the others. Returns
// the exit status: the highest of the ports', 2 when refused, 128 + n when
// signal n stopped it. `clock` times the waits, the progress and the trace,
// in this process and in the ports' (each of which makes its own serial
// driver over it), `waits` are the sources its waits watch; `calendar`
// dates the files a program loads.
int RunBatchCommand(BatchVerb verb, std::span<const std::string> parameters, Clock& clock,
                    WaitSources& waits, Calendar& calendar);

}  // namespace type7402
