#pragma once

#include <cstdint>
#include <string>

#include "program_run.h"

// One cycle of the soak run, driven by keys the way a technician works:
// Read, Program (answering its question), Compare (dismissing its
// verdicts), short-number export to a fixed file (answering the overwrite
// question once the file exists) and a rest in edit form 1 while the
// telephone streams its display. Each step checks on the screen, in the
// telephone's log and in the exported file that it really completed.
class SoakCycle {
 public:
  SoakCycle(ProgramRun& givenRun, int givenIdleSeconds)
      : run(givenRun), idleSeconds(givenIdleSeconds) {}

  // Runs one cycle; false with a reason (and the screen) when a step failed.
  bool Run(std::string& failure);
  // Bytes the program read during the last rest, the telephone's display.
  std::int64_t IdleBytesRead() const { return idleBytesRead; }

 private:
  bool Read(std::string& failure);
  bool Program(std::string& failure);
  bool Compare(std::string& failure);
  bool Export(std::string& failure);
  bool Rest(std::string& failure);

  // The telephone's log lines holding the text.
  std::int64_t LogCount(const std::string& text) const;
  // Waits until the telephone has logged the end of one more exchange than
  // `before`; false when none or more than one ended.
  bool WaitExchangeEnded(std::int64_t before);
  // Waits for edit form 1 with no box over it, unchanged for a moment: the
  // screen passes through the form while an operation's box closes and the
  // main loop draws the form anew, so one look at it proves nothing.
  bool WaitSettled();
  bool Fail(std::string& failure, const std::string& step, const std::string& what) const;

  ProgramRun& run;
  int idleSeconds;
  std::int64_t idleBytesRead = 0;
};
