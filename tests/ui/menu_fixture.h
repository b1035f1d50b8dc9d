#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_code.h"
#include "support/temporary_directory.h"
#include "ui/input/input_device.h"
#include "ui/menu/menu_controller.h"
#include "ui/menu/menu_tree.h"
#include "ui/screen_fixture.h"

namespace type7402 {

// One record of a menu file, as the fields of its 38 bytes.
struct MenuRecord {
  KeyCode key{0, 0};
  std::uint16_t col = 1;
  std::uint8_t kind = kMenuTitle;
  std::uint16_t ident = 0;
  std::string text;  // code page 437; its length goes into the length byte
  std::uint8_t hotLetter = 0;
  std::uint8_t shown = 1;
  std::uint16_t row = 1;
};

inline std::array<std::uint8_t, 38> RecordBytes(const MenuRecord& r) {
  std::array<std::uint8_t, 38> bytes{};
  bytes[0] = r.key.character;
  bytes[1] = r.key.scan;
  bytes[2] = static_cast<std::uint8_t>(r.col);
  bytes[3] = static_cast<std::uint8_t>(r.col >> 8);
  bytes[4] = static_cast<std::uint8_t>(r.row);
  bytes[5] = static_cast<std::uint8_t>(r.row >> 8);
  bytes[6] = r.kind;
  bytes[7] = static_cast<std::uint8_t>(r.ident);
  bytes[8] = static_cast<std::uint8_t>(r.ident >> 8);
  bytes[9] = static_cast<std::uint8_t>(r.text.size());
  for (std::size_t i = 0; i < r.text.size() && 10 + i < 30; ++i) {
    bytes[10 + i] = static_cast<std::uint8_t>(r.text[i]);
  }
  bytes[30] = r.hotLetter;
  bytes[31] = r.shown;
  return bytes;
}

inline constexpr KeyCode kAltF = AltLetterKey('F');
inline constexpr KeyCode kAltE = AltLetterKey('E');
inline constexpr KeyCode kAltW = AltLetterKey('W');
inline constexpr KeyCode kAltM = AltLetterKey('M');
inline constexpr KeyCode kF2 = FunctionKey(2);
inline constexpr KeyCode kF3 = FunctionKey(3);
inline constexpr KeyCode kF4 = FunctionKey(4);
inline constexpr KeyCode kF5 = FunctionKey(5);
inline constexpr KeyCode kF6 = FunctionKey(6);
inline constexpr KeyCode kF7 = FunctionKey(7);
inline constexpr std::uint8_t kCapitalOUmlaut = 153;  // "Ö" in code page 437

// The test menu in display order: four titles, one past column 60, one
// without items; an item with a Nordic hot letter and one whose letter is
// its title's.
inline std::vector<MenuRecord> TestMenu() {
  return {
      {kAltF, 3, kMenuTitle, 1, " File ", 'F'},
      {kF2, 2, kMenuItem, 1, "Open", 'O', 1},
      {kF3, 2, kMenuItem, 2, "Save", 'S', 2},
      {kF4, 2, kMenuItem, 3, "\x99sten", kCapitalOUmlaut, 3},
      {kAltE, 12, kMenuTitle, 2, " Edit ", 'E'},
      {kF5, 2, kMenuItem, 1, "Cut", 'C', 1},
      {kF6, 2, kMenuItem, 2, "Edit all", 'E', 2},
      {kAltW, 62, kMenuTitle, 3, " Wide ", 'W'},
      {kF7, 2, kMenuItem, 1, "Far item", 'F', 1},
      {kAltM, 70, kMenuTitle, 4, " Misc ", 'M'},
  };
}

// A captured screen with the input object made afresh over its fakes, and a
// menu file written where the test can load it.
class MenuTest : public ScreenTest {
 protected:
  // In a directory of the test's own, so that runs side by side never share a file.
  std::string MenuPath() const { return scratch.Path() + "/TEST.MNU"; }

  // Writes the records in file order, exactly as given.
  std::string WriteFile(const std::vector<std::vector<std::uint8_t>>& records) const {
    const std::string path = MenuPath();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& record : records) {
      out.write(reinterpret_cast<const char*>(record.data()),
                static_cast<std::streamsize>(record.size()));
    }
    return path;
  }

  // Writes a menu given in display order the way the file holds it: last
  // record first.
  std::string WriteMenu(const std::vector<MenuRecord>& displayOrder) const {
    std::vector<std::vector<std::uint8_t>> records;
    for (auto r = displayOrder.rbegin(); r != displayOrder.rend(); ++r) {
      const auto bytes = RecordBytes(*r);
      records.emplace_back(bytes.begin(), bytes.end());
    }
    return WriteFile(records);
  }

  // A menu controller as at start-up, with the test menu loaded; `hiding`:
  // Alt-Z hides items.
  std::unique_ptr<MenuController> StartMenu(bool hiding = false,
                                            const std::vector<MenuRecord>& menu = TestMenu()) {
    InitMenuColors(screen);
    auto app = std::make_unique<MenuController>(screen, inputModule.device, hiding);
    EXPECT_EQ(app->LoadMenu(WriteMenu(menu)), kMenuLoaded);
    return app;
  }

  InputModule inputModule{services};

 private:
  TemporaryDirectory scratch{"type7402-menu-test"};
};

}  // namespace type7402
