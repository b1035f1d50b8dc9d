// The menu file with the menu loop under scripted keys and clicks.
//
// Input: the settings byte (see ScreenSettings), the menu the loop starts
// on, the menu file's length (two bytes) and bytes, then the input script
// (see InputScript).
// Properties:
// - loading gives 0 or 13 for whole records and 100 for a file that ends
//   inside one, keeps every record unless the file is refused, and counts
//   the titles;
// - once the script has run out, Enter ends the loop (at most a few times
//   over);
// - the loop leaves no pull-down open, no saved area, the pointer hidden and
//   the cursor on, and every cell of the screen as it was except on the rows
//   of the bar's titles;
// - the choice names a shown item of the chosen title, or item 0.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/key_code.h"
#include "support/fuzz_check.h"
#include "support/fuzz_input.h"
#include "support/scratch_directory.h"
#include "support/screen_rig.h"
#include "ui/menu/menu_controller.h"

namespace type7402 {
namespace {

constexpr std::size_t kMaxMenuFile = 60 * kMenuRecordSize;

void CheckLoaded(const MenuController& app, std::uint16_t code, std::size_t fileSize) {
  std::size_t records = 0;
  std::size_t titles = 0;
  for (const MenuItem* entry = app.FirstEntry(); entry != nullptr; entry = entry->next.get()) {
    ++records;
    if (entry->IsTitle()) ++titles;
  }
  if (fileSize % kMenuRecordSize != 0) {
    FUZZ_CHECK(code == kMenuFileReadError);
  } else {
    FUZZ_CHECK(code == kMenuLoaded || code == kMenuFileInvalid);
  }
  if (code == kMenuFileInvalid) {
    FUZZ_CHECK(records == 0);
  } else {
    FUZZ_CHECK(records == fileSize / kMenuRecordSize);
  }
  FUZZ_CHECK(app.TitleCount() == titles);
}

// A shown item of the title numbered `menu` carries `item`.
bool NamesShownItem(const MenuController& app, std::uint16_t menu, std::uint16_t item) {
  const MenuItem* title = app.FirstEntry();
  while (title != nullptr && !(title->IsTitle() && title->MenuNumber() == menu)) {
    title = title->next.get();
  }
  if (title == nullptr) return false;
  for (const MenuItem* entry = title->next.get(); entry != nullptr && entry->IsItem();
       entry = entry->next.get()) {
    if (entry->shown != 0 && entry->ident == item) return true;
  }
  return false;
}

bool IsTitleRow(const MenuController& app, int row) {
  if (row == 1) return true;
  for (const MenuItem* entry = app.FirstEntry(); entry != nullptr; entry = entry->next.get()) {
    if (entry->IsTitle() && entry->row == row) return true;
  }
  return false;
}

}  // namespace
}  // namespace type7402

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace type7402;
  FuzzInput input(data, size);
  const ScreenSettings settings(input.Byte());
  const std::uint8_t startMenu = input.Byte();
  const std::span<const std::uint8_t> menuFile = input.Take(input.Word() % (kMaxMenuFile + 1));

  ScreenRig rig(settings);
  MenuController app(rig.screen, rig.input->device, settings.hideItems);
  const std::uint16_t code = app.LoadMenu(WriteScratchFile("TEST.MNU", menuFile));
  CheckLoaded(app, code, menuFile.size());
  // The program does not start on a menu it could not load whole.
  if (code != kMenuLoaded) return 0;

  const VideoMemory before = rig.video;
  app.Select(startMenu, app.CurrentItem());
  rig.script.Play(input.Rest());
  rig.script.Close({kKeyEnter}, 4);
  app.MenuLoop();

  FUZZ_CHECK(!app.DropOpen() && app.DropPos() == 0 && app.BarPos() == app.CurrentMenu());
  FUZZ_CHECK(SavedAreaCount(rig.screen) == 0);
  FUZZ_CHECK(!rig.input->device.visible && rig.video.CursorVisible());
  for (int row = 1; row <= kScreenRows; ++row) {
    if (IsTitleRow(app, row)) continue;
    for (int column = 1; column <= kScreenColumns; ++column) {
      FUZZ_CHECK(rig.video.CellAt(column, row) == before.CellAt(column, row));
    }
  }
  FUZZ_CHECK(app.CurrentItem() == 0 || NamesShownItem(app, app.CurrentMenu(), app.CurrentItem()));
  return 0;
}
