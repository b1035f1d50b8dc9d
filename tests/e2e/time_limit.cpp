// Every end-to-end test bounds its own time, also when run outside ctest: a
// test that runs past the limit ends the test program with a message naming
// it. The program under test then loses its terminal (a hang-up) and the
// telephone its parent, so neither outlives the test.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kTestSeconds = 100;  // below the ctest time-out of 120 s
constexpr int kTimedOutStatus = 124;

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): a signal
// handler can reach only static storage.
char runningTest[256] = {};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

void OnAlarm(int) {
  static constexpr char kPrefix[] = "\nend-to-end test ran past its time limit: ";
  ssize_t written = write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
  written = write(STDERR_FILENO, runningTest, std::strlen(runningTest));
  written = write(STDERR_FILENO, "\n", 1);
  (void)written;
  _exit(kTimedOutStatus);
}

class TimeLimit : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& test) override {
    std::snprintf(runningTest, sizeof runningTest, "%s.%s", test.test_suite_name(), test.name());
    signal(SIGALRM, OnAlarm);
    alarm(kTestSeconds);
  }
  void OnTestEnd(const testing::TestInfo&) override { alarm(0); }
};

const bool kInstalled = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new TimeLimit);
  return true;
}();

}  // namespace
