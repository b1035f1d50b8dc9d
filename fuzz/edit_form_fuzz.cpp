// The edit-field file with the forms under scripted keys and clicks.
//
// Input: the settings byte (see ScreenSettings), the menu item whose form
// is edited, the edit-field file's length (two bytes) and bytes, then the
// input script (see InputScript).
// Properties:
// - loading gives 0 for whole records and 100 for a file that ends inside
//   one, and keeps every whole record read;
// - a bound field's bytes lie wholly inside one memory area;
// - editing writes no byte of memory outside the bytes the form's fields are
//   bound to;
// - once the script has run out, Esc or another item's shortcut ends the
//   form, which gives back every cell of the screen and leaves no saved
//   area.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/key_code.h"
#include "support/fuzz_check.h"
#include "support/fuzz_input.h"
#include "support/scratch_directory.h"
#include "support/screen_rig.h"
#include "ui/forms/editor_controller.h"

namespace type7402 {
namespace {

constexpr std::size_t kMaxFieldFile = 40 * kFieldRecordSize;
constexpr std::uint16_t kEditMenu = 3;
constexpr KeyCode kFormOneKey = FunctionKey(5);  // item 1 of the edit menu
constexpr KeyCode kFormTwoKey = FunctionKey(6);  // item 2

// The memory areas with guard bytes between and around them, all in one
// object, so that a store past an area lands in bytes the check compares.
struct GuardedAreas {
  std::array<std::uint8_t, 16> guardFront{};
  std::array<std::uint8_t, 77> customerData{};
  std::array<std::uint8_t, 16> guardAfterCustomer{};
  std::array<FieldCountryRecord, 8> countryData{};
  std::array<std::uint8_t, 16> guardAfterCountry{};
  std::array<std::uint8_t, 720> alternativeTexts{};
  std::array<std::uint8_t, 16> guardBack{};

  std::span<std::uint8_t> Bytes() { return {reinterpret_cast<std::uint8_t*>(this), sizeof(*this)}; }
  FieldAreas Areas() { return {customerData, countryData, alternativeTexts}; }
};
static_assert(std::is_trivially_copyable_v<GuardedAreas>);

std::unique_ptr<MenuItem> Entry(std::uint8_t kind, std::uint16_t ident, std::string text,
                                std::uint16_t col, KeyCode key) {
  auto entry = std::make_unique<MenuItem>();
  entry->kind = kind;
  entry->ident = ident;
  entry->text = std::move(text);
  entry->col = col;
  entry->row = 1;
  entry->shown = 1;
  entry->keyChar = key.character;
  entry->keyScan = key.scan;
  return entry;
}

// Two titles; the second, the edit menu, with two items whose shortcuts
// change the selection from anywhere in a form.
void BuildMenu(MenuController& app) {
  auto about = Entry(kMenuTitle, 1, " About ", 2, AltLetterKey('A'));
  auto edit = Entry(kMenuTitle, kEditMenu, " Edit ", 10, AltLetterKey('E'));
  auto one = Entry(kMenuItem, 1, " Form one ", 2, kFormOneKey);
  auto two = Entry(kMenuItem, 2, " Form two ", 2, kFormTwoKey);
  one->next = std::move(two);
  edit->next = std::move(one);
  about->next = std::move(edit);
  app.SetMenu(std::move(about));
}

bool Within(std::span<const std::uint8_t> part, std::span<const std::uint8_t> area) {
  return part.data() >= area.data() && part.data() + part.size() <= area.data() + area.size();
}

}  // namespace
}  // namespace type7402

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace type7402;
  FuzzInput input(data, size);
  const ScreenSettings settings(input.Byte());
  const std::uint8_t formItem = input.Byte();
  const std::span<const std::uint8_t> fieldFile = input.Take(input.Word() % (kMaxFieldFile + 1));

  ScreenRig rig(settings);
  MenuController menu{rig.screen, rig.input->device};
  EditorController app(menu);
  const std::uint16_t code = app.LoadFieldList(WriteScratchFile("TEST.EDT", fieldFile));
  FUZZ_CHECK(code ==
             (fieldFile.size() % kFieldRecordSize == 0 ? kFieldListLoaded : kFieldFileReadError));
  FUZZ_CHECK(static_cast<std::size_t>(std::distance(app.fieldHead.begin(), app.fieldHead.end())) ==
             fieldFile.size() / kFieldRecordSize);
  // The program does not start on a field list it could not load whole.
  if (code != kFieldListLoaded) return 0;

  GuardedAreas memory;
  std::span<std::uint8_t> bytes = memory.Bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  app.BindFields(memory.Areas());
  // Bytes the form may change: those of its shown fields.
  std::array<bool, sizeof(GuardedAreas)> editable{};
  const FieldAreas areas = memory.Areas();
  const std::span<const std::uint8_t> countryBytes(
      reinterpret_cast<const std::uint8_t*>(areas.countryData.data()),
      areas.countryData.size_bytes());
  for (const FieldDef& field : app.fieldHead) {
    if (field.data.empty()) continue;
    FUZZ_CHECK(Within(field.data, areas.customerData) || Within(field.data, countryBytes) ||
               Within(field.data, areas.alternativeTexts));
    if (field.formNo != formItem || field.row == 0) continue;
    const auto first = static_cast<std::size_t>(field.data.data() - bytes.data());
    std::fill_n(editable.begin() + static_cast<std::ptrdiff_t>(first), field.data.size(), true);
  }
  const GuardedAreas memoryBefore = memory;

  BuildMenu(menu);
  menu.Select(kEditMenu, menu.CurrentItem());
  menu.Select(menu.CurrentMenu(), formItem);
  const VideoMemory screenBefore = rig.video;
  rig.script.Play(input.Rest());
  rig.script.Close({kKeyEsc, formItem == 1 ? kFormTwoKey : kFormOneKey}, 2);
  app.EditForm();

  FUZZ_CHECK(app.currentField == 0 || menu.CurrentItem() != formItem ||
             menu.CurrentMenu() != kEditMenu);
  FUZZ_CHECK(SavedAreaCount(rig.screen) == 0);
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    FUZZ_CHECK(rig.video.At(i) == screenBefore.At(i));
  }
  const GuardedAreas& after = memory;
  const auto* afterBytes = reinterpret_cast<const std::uint8_t*>(&after);
  const auto* beforeBytes = reinterpret_cast<const std::uint8_t*>(&memoryBefore);
  for (std::size_t i = 0; i < sizeof(GuardedAreas); ++i) {
    FUZZ_CHECK(editable[i] || afterBytes[i] == beforeBytes[i]);
  }
  return 0;
}
