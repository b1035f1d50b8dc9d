/*
 * Arms a one-shot timer whose SIGALRM handler writes a note, removes the link and ends the
 * process; the path is copied to static storage before the timer starts, because the handler can
 * reach nothing else.
 */
#include "hang_up.h"

#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

namespace type7402::vphone {
namespace {

constexpr char kNote[] = "type7402-phone: hung up\n";
constexpr int kMsPerSecond = 1000;
constexpr int kUsPerMs = 1000;

// Where the signal handler finds the link path.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::array<char, 4096> linkToRemove{};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
bool started = false;

// Calls only write, unlink and _exit, which are async-signal-safe, since the alarm can interrupt
// the telephone at any point.
void HangUp(int /*signal*/) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kNote, sizeof kNote - 1);
  if (linkToRemove[0] != '\0') unlink(linkToRemove.data());
  _exit(0);
}

}  // namespace

void StartHangUpTimer(int ms, const std::string& linkPath) {
  if (started) return;
  started = true;
  if (linkPath.size() < linkToRemove.size()) {
    std::memcpy(linkToRemove.data(), linkPath.c_str(), linkPath.size() + 1);
  }
  struct sigaction action {};
  action.sa_handler = HangUp;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  itimerval timer{};
  // 1500 ms becomes 1 s and 500000 us, since tv_usec must stay below one million.
  timer.it_value.tv_sec = ms / kMsPerSecond;
  timer.it_value.tv_usec = static_cast<suseconds_t>(ms % kMsPerSecond) * kUsPerMs;
  if (ms == 0) timer.it_value.tv_usec = 1;  // a zero value would disarm the timer
  setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace type7402::vphone
