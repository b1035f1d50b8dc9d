#include "platform/services.h"

namespace type7402 {

namespace {

struct PlatformRoot {
  Services services;
  WaitSourceList waitSources;
  PanelSource* panelSource = nullptr;
};

PlatformRoot& Root() {
  static PlatformRoot root;
  return root;
}

}  // namespace

Services& Platform() { return Root().services; }

WaitSourceList& PlatformWaitSources() { return Root().waitSources; }

PanelSource*& PlatformPanelSource() { return Root().panelSource; }

}  // namespace type7402
