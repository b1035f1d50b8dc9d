/*
 * Checks that an adapter is picked by its by-id link only when that link is the sole one and
 * neither com1Given nor demo is set.
 */
#include "shell/app/adapter_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/serial/fake_system_tree.h"

namespace type7402 {
namespace {

TEST(AdapterChoice, TheOneAdapterPresentStandsForComOne) {
  struct Case {
    const char* name;
    std::vector<std::string> links;  // in /dev/serial/by-id
    bool com1Given;
    bool demo;
    std::optional<std::string> expected;
  };
  const std::string ftdi = "usb-FTDI_FT232R_USB_UART_A1-if00-port0";
  const std::string prolific = "usb-Prolific_PL2303-if00-port0";
  const Case cases[] = {
      {"none", {}, false, false, std::nullopt},
      {"one", {ftdi}, false, false, "/dev/serial/by-id/" + ftdi},
      {"two", {ftdi, prolific}, false, false, std::nullopt},
      {"one, but --com1 or com1 given", {ftdi}, true, false, std::nullopt},
      {"one, but the demo", {ftdi}, false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FakeSystemTree tree;
    // The tty exists in every case, so "none" shows that a device without a by-id link is not
    // picked.
    tree.AddTty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
    // Both links of "two" lead to the same ttyUSB0, so links are counted, not the devices behind
    // them.
    for (const std::string& link : c.links) tree.Link("dev/serial/by-id/" + link, "../../ttyUSB0");
    Settings settings;
    settings.com1Given = c.com1Given;
    settings.demo = c.demo;
    EXPECT_EQ(OnlyAdapter(settings, tree.Roots()), c.expected);
  }
}

}  // namespace
}  // namespace type7402
