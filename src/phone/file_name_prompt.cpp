#include "phone/file_name_prompt.h"

#include <string_view>

#include "platform/key_code.h"
#include "platform/services.h"
#include "ui/dialog_set.h"
#include "ui/hot_zone.h"
#include "ui/input_device.h"

namespace type7402 {
namespace {

constexpr int kNameLine = 4;

// Typed characters: from "!" to the last letter of code page 437 (a blank
// is not accepted).
constexpr std::uint8_t kFirstNameChar = 33;
constexpr std::uint8_t kLastNameChar = 167;

// Indexed by FileNameKind, so the order must follow the enum's values. The blank at the end of
// each entry separates it from "save" in the title.
constexpr std::array<std::string_view, kFileNameKinds> kSaveWords = {
    "configuration ", "configuration ", "alternative texts ", "short number ", "radio parameters "};

void WriteLine(int line, std::string_view text) {
  VideoMemory& video = *Platform().video;
  video.GotoXY(1, line);
  video.Write(text);
}

void DrawName(const std::string& name) {
  std::string field = name;
  // Padding to the full 41 places also wipes what a longer name left on the screen: "A.SAV" is
  // drawn with 36 underscores behind it.
  if (field.size() < kFileNameLimit) field.append(kFileNameLimit - field.size(), '_');
  WriteLine(kNameLine, field);
}

void DrawBox(bool save, FileNameKind kind, const std::string& name) {
  std::string title = "Name for ";
  if (save) title += kSaveWords[static_cast<std::size_t>(kind)];
  title += save ? "save" : "load";
  WriteLine(1, title);
  WriteLine(2, "file is:");
  DrawName(name);
  // Button frames in code page 437 box-drawing characters.
  WriteLine(6, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  WriteLine(7, "\xB3  <\xD9  \xB3 Accept");
  WriteLine(8, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  WriteLine(9, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  WriteLine(10, "\xB3 Esc  \xB3 Cancel");
  WriteLine(11, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
}

std::uint8_t RaiseLetter(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

FileNameAnswer AskFileName(DialogSet& dialogs, FileNameSlots& slots, bool save, FileNameKind kind) {
  if (slots.startup) {
    slots.startup = false;
    return {true, slots.names[0]};
  }
  std::string& name = slots.names[static_cast<std::size_t>(kind)];
  InputDevice& input = dialogs.input;
  VideoMemory& video = *Platform().video;

  ZoneList zones;
  dialogs.AddFileNameZones(zones, true);
  dialogs.OpenFileNameBox();
  DrawBox(save, kind, name);
  std::size_t p = 0;
  input.ShowPointer();

  bool accepted = false;
  for (;;) {
    video.GotoXY(static_cast<int>(p) + 1, kNameLine);
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
    if (!input.ReadInput(zones, character, scan)) {
      input.Idle();
      continue;
    }
    if (character == 0) {
      switch (scan) {
        case kScanHome:
          p = 0;
          break;
        case kScanEnd:
          p = name.size();
          break;
        case kScanLeft:
          if (p > 0) --p;
          break;
        case kScanRight:
          if (p < name.size()) ++p;
          break;
        case kScanDelete:
          if (p < name.size()) {
            input.HidePointer();
            name.erase(p, 1);
            DrawName(name);
            input.ShowPointer();
          }
          break;
        default:
          break;
      }
      continue;
    }
    if (character == kCharEnter || character == kCharEsc) {
      accepted = character == kCharEnter;
      break;
    }
    if (character == kCharBackspace) {
      if (p > 0) {
        input.HidePointer();
        name.erase(--p, 1);
        DrawName(name);
        input.ShowPointer();
      }
    } else if (character == kCharCtrlX) {
      input.HidePointer();
      name.clear();
      p = 0;
      DrawName(name);
      input.ShowPointer();
    } else if (character >= kFirstNameChar && character <= kLastNameChar && p < kFileNameLimit) {
      const char typed = static_cast<char>(RaiseLetter(character));
      input.HidePointer();
      if (Platform().keyboard->InsertActive()) {
        name.insert(p, 1, typed);
        if (name.size() > kFileNameLimit) name.pop_back();
        DrawName(name);
      } else {
        if (p < name.size()) {
          name[p] = typed;
        } else {
          name.push_back(typed);
        }
        video.WriteChar(static_cast<std::uint8_t>(typed));
      }
      input.ShowPointer();
      ++p;
    }
  }

  zones.DoneZones();
  input.HidePointer();
  dialogs.CloseFileNameBox();
  return {accepted, name};
}

}  // namespace type7402
