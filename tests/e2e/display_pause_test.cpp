// The telephone's display pauses while the technician works: the program
// against a telephone that sends nothing but the 2.5 s pause control.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "program_run.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kKeyLatencyMs = 100;

// Milliseconds from typing `key` until `holds` is true of the screen, or -1
// when it is not within two seconds.
int MsUntil(TerminalDriver& terminal, std::string_view key,
            const std::function<bool(const std::string&)>& holds) {
  const auto start = SteadyClock::now();
  terminal.Type(key);
  while (SteadyClock::now() - start < std::chrono::seconds(2)) {
    if (holds(terminal.Screen())) {
      return static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start)
              .count());
    }
    terminal.Pump(2);
  }
  return -1;
}

// The processor time the process has used so far (user and system).
std::chrono::milliseconds CpuTime(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command name, which ends at the last ')'.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stoll(field);
  }
  return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

TEST(DisplayPauses, AStreamOfPausesDelaysNoKeyAndTheProgramStillSleeps) {
  ProgramRun::Setup setup;
  setup.phoneOptions = {"--pause-stream"};
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
  TerminalDriver& terminal = run.Terminal();

  // F1 opens a box that waits for any key, a space ends it: each acted on at
  // once, though a pause of 2.5 s arrives every 20 ms.
  const auto boxShown = [](const std::string& screen) {
    return screen.find("Press Any Key") != std::string::npos;
  };
  const auto boxGone = [&boxShown](const std::string& screen) { return !boxShown(screen); };
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const int opened = MsUntil(terminal, keys::kF1, boxShown);
    EXPECT_GE(opened, 0) << terminal.Screen();
    EXPECT_LE(opened, kKeyLatencyMs);
    const int closed = MsUntil(terminal, " ", boxGone);
    EXPECT_GE(closed, 0) << terminal.Screen();
    EXPECT_LE(closed, kKeyLatencyMs);
  }

  // Meanwhile the program sleeps between the bytes: two seconds of the
  // stream cost it a small part of two seconds of processor time.
  const std::chrono::milliseconds before = CpuTime(terminal.Pid());
  terminal.Pump(2000);
  EXPECT_LT(CpuTime(terminal.Pid()) - before, std::chrono::milliseconds(300));
  EXPECT_EQ(run.Quit(), 0);
}

}  // namespace
