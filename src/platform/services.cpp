/*
 * Keeps the program's service pointers, wait sources and panel source in one static object, built
 * on first use, and hands out references that callers can change.
 */
#include "platform/services.h"

namespace type7402 {

namespace {

struct PlatformRoot {
  Services services;
  std::vector<WaitSource*> waitSources;
  PanelSource* panelSource = nullptr;
};

PlatformRoot& Root() {
  static PlatformRoot root;
  return root;
}

}  // namespace

Services& Platform() { return Root().services; }

std::vector<WaitSource*>& PlatformWaitSources() { return Root().waitSources; }

PanelSource*& PlatformPanelSource() { return Root().panelSource; }

}  // namespace type7402
