#include "platform/services.h"

namespace type7402 {

namespace {

struct PlatformRoot {
  Services services;
  std::vector<WaitSource*> waitSources;
};

PlatformRoot& Root() {
  static PlatformRoot root;
  return root;
}

}  // namespace

Services& Platform() { return Root().services; }

std::vector<WaitSource*>& PlatformWaitSources() { return Root().waitSources; }

}  // namespace type7402
