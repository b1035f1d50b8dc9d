/*
 * Drives a full-screen program through one round of operations by typing keys, and judges each
 * step by the screen, the telephone's log and the export file. The steps that exchange data share
 * one path: count the ended exchanges in the log, press the key, wait for exactly one more, then
 * wait for a screen that stays still. The count has to be taken before the key, or a quick
 * exchange would already be in it. The first failing step fills in the reason and ends the cycle.
 */
#include "soak_cycle.h"

#include <fstream>
#include <sstream>

#include "soak_figures.h"

namespace {

constexpr int kOperationMs = 60000;
constexpr int kQuestionMs = 10000;
constexpr const char* kExportFile = "SHORTN1.TXT";
// 99 lines of entry, name and number, 46 bytes each with CR LF.
constexpr std::size_t kExportBytes = 99 * 46;
constexpr const char* kExportFirstLine = "01 HOME                          01712345678\r\n";
constexpr const char* kStaleExport = "left from the cycle before\r\n";
constexpr const char* kExchangeEnded = "exchange ended";
constexpr const char* kRestingText = "Country 1 used";
constexpr int kSettleMs = 500;
constexpr int kPollMs = 100;

}  // namespace

// Scans the whole log on each call, so the steps use the result as a difference between two calls.
// A line that holds the text twice still counts once.
std::int64_t SoakCycle::LogCount(const std::string& text) const {
  std::istringstream log(run.Phone().Log());
  std::string line;
  std::int64_t count = 0;
  while (std::getline(log, line))
    if (line.find(text) != std::string::npos) ++count;
  return count;
}

bool SoakCycle::WaitExchangeEnded(std::int64_t before) {
  for (int waitedMs = 0; waitedMs < kOperationMs; waitedMs += kPollMs) {
    const std::int64_t ended = LogCount(kExchangeEnded);
    // The log is looked at before the screen, so an exchange that ended counts even with an error
    // box up; WaitSettled then refuses that box. With `before` at 4, a count of 5 succeeds and a
    // jump to 6 between two looks fails.
    if (ended > before) return ended == before + 1;
    if (run.Terminal().Screen().find(kErrorTitle) != std::string::npos) return false;
    run.Terminal().Pump(kPollMs);
  }
  return false;
}

bool SoakCycle::WaitSettled() {
  TerminalDriver& terminal = run.Terminal();
  std::string earlier;
  int steadyMs = 0;
  for (int waitedMs = 0; waitedMs < kOperationMs; waitedMs += kPollMs) {
    const std::string screen = terminal.Screen();
    if (screen.find(kErrorTitle) != std::string::npos) return false;
    const bool resting = screen.find(kRestingText) != std::string::npos &&
                         screen.find("Please wait") == std::string::npos;
    // The first resting look leaves this at 0, because `earlier` differs. Five more identical
    // looks, 100 ms apart, bring it to 500 and end the wait; a changed or covered screen starts
    // the count again.
    steadyMs = resting && screen == earlier ? steadyMs + kPollMs : 0;
    if (steadyMs >= kSettleMs) return true;
    earlier = screen;
    terminal.Pump(kPollMs);
  }
  return false;
}

// Returns false in every case, so that a step can report and leave in one return statement.
bool SoakCycle::Fail(std::string& failure, const std::string& step, const std::string& what) const {
  failure = step + ": " + what + "\n" + run.Terminal().Screen();
  const std::string violations = run.Violations();
  if (!violations.empty()) failure += "telephone reports:\n" + violations;
  return false;
}

bool SoakCycle::Run(std::string& failure) {
  // The order matters: Compare expects matches because Program has just sent the memory, and &&
  // keeps later steps from running on a failed one.
  return Read(failure) && Program(failure) && Compare(failure) && Export(failure) && Rest(failure);
}

bool SoakCycle::Read(std::string& failure) {
  const std::int64_t exchanges = LogCount(kExchangeEnded);
  run.Terminal().Type(keys::kF2);
  if (!WaitExchangeEnded(exchanges))
    return Fail(failure, "read", "the telephone saw no complete exchange");
  if (!WaitSettled()) return Fail(failure, "read", "no resting screen without an error box");
  // Country 1 is used in the telephone's memory: the read brought it in.
  if (run.Terminal().Screen().find("Country 1 used  Y") == std::string::npos)
    return Fail(failure, "read", "the form does not show the telephone's data");
  return true;
}

bool SoakCycle::Program(std::string& failure) {
  const std::int64_t exchanges = LogCount(kExchangeEnded);
  const std::int64_t texts = LogCount("stored block 5 (720 bytes in 4 frames)");
  run.Terminal().Type(keys::kF3);
  if (!run.Terminal().WaitForText("Are you sure (Y/N) ?", kQuestionMs))
    return Fail(failure, "program", "no question");
  run.Terminal().Type("y");
  if (!WaitExchangeEnded(exchanges))
    return Fail(failure, "program", "the telephone saw no complete exchange");
  if (!WaitSettled()) return Fail(failure, "program", "no resting screen without an error box");
  // Exactly one more block must have been stored since the key was pressed; an exchange that ended
  // without it is not enough.
  if (LogCount("stored block 5 (720 bytes in 4 frames)") != texts + 1)
    return Fail(failure, "program", "the telephone stored no Alternative Texts");
  return true;
}

bool SoakCycle::Compare(std::string& failure) {
  const std::int64_t exchanges = LogCount(kExchangeEnded);
  run.Terminal().Type(keys::kF4);
  if (!run.Terminal().WaitForText("Press Any Key", kOperationMs))
    return Fail(failure, "compare", "no verdicts");
  // The verdicts are copied from the screen while their box is still up, since Dismiss below takes
  // it away.
  const std::string screen = run.Terminal().Screen();
  // Memory was just programmed into the telephone: every area matches.
  for (const char* verdict : {"Customer Data match", "Country Data match", "Alter. Texts match"})
    if (screen.find(verdict) == std::string::npos)
      return Fail(failure, "compare", std::string("no \"") + verdict + "\"");
  if (!WaitExchangeEnded(exchanges))
    return Fail(failure, "compare", "the telephone saw no complete exchange");
  if (!run.Dismiss("Press Any Key")) return Fail(failure, "compare", "verdicts not dismissed");
  if (!WaitSettled()) return Fail(failure, "compare", "no resting screen without an error box");
  return true;
}

bool SoakCycle::Export(std::string& failure) {
  // Decides below whether the overwrite question is expected; empty content is taken as no file.
  const bool exists = !run.File(kExportFile).empty();
  // A file the export must replace, so that its new content shows the export ran.
  if (exists) {
    // The temporary stream closes at the end of this statement, so the stale text is written out
    // before F10 is pressed.
    std::ofstream(run.Path(kExportFile), std::ios::binary | std::ios::trunc) << kStaleExport;
  }
  const std::int64_t exchanges = LogCount(kExchangeEnded);
  run.Terminal().Type(keys::kF10);
  if (!run.Terminal().WaitForText(kExportFile, kQuestionMs))
    return Fail(failure, "export", "no file-name box");
  run.Terminal().Type(keys::kEnter);
  if (exists) {
    if (!run.Terminal().WaitForText("overwrite it (Y/N) ?", kQuestionMs))
      return Fail(failure, "export", "no overwrite question");
    run.Terminal().Type("y");
  }
  if (!WaitExchangeEnded(exchanges))
    return Fail(failure, "export", "the telephone saw no complete exchange");
  if (!WaitSettled()) return Fail(failure, "export", "no resting screen without an error box");
  const std::string file = run.File(kExportFile);
  // The size must be 99 * 46 = 4554 bytes and the first line must match; the 28 bytes of stale
  // text fail both tests.
  if (file.size() != kExportBytes || file.rfind(kExportFirstLine, 0) != 0)
    return Fail(
        failure, "export",
        "the file holds " + std::to_string(file.size()) + " bytes, not the 99 short numbers");
  return true;
}

bool SoakCycle::Rest(std::string& failure) {
  const std::int64_t before = ReadProcessFigures(run.Terminal().Pid()).readBytes;
  run.Terminal().Pump(idleSeconds * 1000);
  // Taken before WaitSettled, so that only bytes read during the rest itself are counted.
  idleBytesRead = ReadProcessFigures(run.Terminal().Pid()).readBytes - before;
  if (!WaitSettled()) return Fail(failure, "rest", "the resting screen went away");
  // A rest of 0 seconds leaves no time for the display to stream, so no bytes are demanded then.
  if (idleSeconds > 0 && idleBytesRead <= 0)
    return Fail(failure, "rest", "the program read nothing from the telephone");
  return true;
}
