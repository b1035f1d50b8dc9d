#include "platform/serial/device_watch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temporary_directory.h"

namespace type7402 {
namespace {

// What IdleWait would do: wait for the descriptor (briefly: the kernel has
// queued the event by the time the call that made it returns) and hand it on.
bool Woken(DeviceWatch& watch) {
  pollfd ready{watch.Interest().fd, POLLIN, 0};
  if (poll(&ready, 1, 100) <= 0) return false;
  watch.OnReady(true, false);
  return watch.TakeChange();
}

// A pseudo-terminal's path names whichever terminal got its number next.
TEST(DeviceWatch, APseudoTerminalIsNotWatchedForItsReturn) {
  TemporaryDirectory root("type7402-watch");
  const std::string dev = root.Path() + "/dev";
  std::filesystem::create_directories(dev + "/pts");
  WaitSources waits;
  DeviceWatch watch(waits);
  EXPECT_FALSE(watch.Watch(dev + "/pts/5", dev));
  EXPECT_FALSE(watch.Watching());
  std::ofstream(dev + "/pts/5") << "";
  EXPECT_FALSE(watch.TakeChange());
  // Through a link it is watched: the link is made anew with the device.
  EXPECT_TRUE(watch.Watch(root.Path() + "/phone-link", dev));
}

TEST(DeviceWatch, WakesOnlyWhenSomethingChangesOnTheWayToThePath) {
  TemporaryDirectory root("type7402-watch");
  const std::string dev = root.Path() + "/dev";
  std::filesystem::create_directories(dev);
  WaitSources waits;
  DeviceWatch watch(waits);
  EXPECT_EQ(watch.Interest().fd, -1) << "asleep until asked";
  // A by-id link whose directory goes with the last adapter.
  ASSERT_TRUE(watch.Watch(dev + "/serial/by-id/usb-A", dev));
  EXPECT_TRUE(watch.TakeChange()) << "one look at what may be back already";
  EXPECT_FALSE(Woken(watch)) << "nothing happened";

  std::ofstream(dev + "/ttyUSB0") << "";  // the node
  EXPECT_TRUE(Woken(watch));
  std::filesystem::create_directories(dev + "/serial/by-id");
  EXPECT_TRUE(Woken(watch));
  std::filesystem::create_symlink("../../ttyUSB0", dev + "/serial/by-id/usb-A");
  EXPECT_TRUE(Woken(watch)) << "the link in the directory made after the watch began";
  EXPECT_FALSE(Woken(watch));

  watch.Stop();
  EXPECT_EQ(watch.Interest().fd, -1);
}

}  // namespace
}  // namespace type7402
