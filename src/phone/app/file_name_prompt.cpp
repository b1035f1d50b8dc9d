#include "phone/app/file_name_prompt.h"

#include <string_view>

#include "platform/base/national_upcase.h"
#include "platform/key_code.h"
#include "ui/dialogs/dialog_set.h"
#include "ui/input/hot_zone.h"
#include "ui/input/input_device.h"
#include "ui/screen/screen.h"

namespace type7402 {
namespace {

constexpr int kNameLine = 4;

// Typed characters: from "!" to the last letter of code page 437 (a blank
// is not accepted).
constexpr std::uint8_t kFirstNameChar = 33;
constexpr std::uint8_t kLastNameChar = 167;

constexpr std::array<std::string_view, kFileNameKinds> kSaveWords = {
    "configuration ", "configuration ", "alternative texts ", "short number ", "radio parameters "};

void WriteLine(VideoMemory& video, int line, std::string_view text) {
  video.GotoXY(1, line);
  video.Write(text);
}

void DrawName(VideoMemory& video, const std::string& name) {
  std::string field = name;
  if (field.size() < kFileNameLimit) field.append(kFileNameLimit - field.size(), '_');
  WriteLine(video, kNameLine, field);
}

void DrawBox(VideoMemory& video, bool save, FileNameKind kind, const std::string& name) {
  std::string title = "Name for ";
  if (save) title += kSaveWords[static_cast<std::size_t>(kind)];
  title += save ? "save" : "load";
  WriteLine(video, 1, title);
  WriteLine(video, 2, "file is:");
  DrawName(video, name);
  // Button frames in code page 437 box-drawing characters.
  WriteLine(video, 6, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  WriteLine(video, 7, "\xB3  <\xD9  \xB3 Accept");
  WriteLine(video, 8, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  WriteLine(video, 9, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  WriteLine(video, 10, "\xB3 Esc  \xB3 Cancel");
  WriteLine(video, 11, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
}

// The name line of the prompt and its keys: Backspace erases before the
// cursor, Delete under it, Ctrl-X empties the line, and a typed character
// inserts or overwrites as the keyboard's insert state says.
class NameLine {
 public:
  NameLine(std::string& edited, VideoMemory& shownIn, InputDevice& pointer)
      : name(edited), video(shownIn), input(pointer) {}

  std::size_t Cursor() const { return p; }

  void ExtendedKey(std::uint8_t scan) {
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
        if (p < name.size()) Redraw([this] { name.erase(p, 1); });
        break;
      default:
        break;
    }
  }

  void CharacterKey(std::uint8_t character) {
    if (character == kCharBackspace) {
      if (p > 0) Redraw([this] { name.erase(--p, 1); });
    } else if (character == kCharCtrlX) {
      Redraw([this] {
        name.clear();
        p = 0;
      });
    } else if (character >= kFirstNameChar && character <= kLastNameChar && p < kFileNameLimit) {
      Type(static_cast<char>(AsciiUpCase(character)));
    }
  }

 private:
  // The pointer is hidden while the line changes under it.
  template <typename Change>
  void Redraw(Change change) {
    input.HidePointer();
    change();
    DrawName(video, name);
    input.ShowPointer();
  }

  void Type(char typed) {
    input.HidePointer();
    if (input.InsertActive()) {
      name.insert(p, 1, typed);
      if (name.size() > kFileNameLimit) name.pop_back();
      DrawName(video, name);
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

  std::string& name;
  VideoMemory& video;
  InputDevice& input;
  std::size_t p = 0;
};

}  // namespace

FileNameAnswer AskFileName(DialogSet& dialogs, FileNameSlots& slots, bool save, FileNameKind kind) {
  if (slots.startup) {
    slots.startup = false;
    return {true, slots.names[0]};
  }
  std::string& name = slots.names[static_cast<std::size_t>(kind)];
  InputDevice& input = dialogs.input;
  VideoMemory& video = *dialogs.screen.video;

  ZoneList zones;
  dialogs.AddFileNameZones(zones, true);
  dialogs.OpenFileNameBox();
  DrawBox(video, save, kind, name);
  NameLine line(name, video, input);
  input.ShowPointer();

  bool accepted = false;
  for (;;) {
    video.GotoXY(static_cast<int>(line.Cursor()) + 1, kNameLine);
    const KeyCode key = input.WaitInput(zones);
    if (key.character == 0) {
      line.ExtendedKey(key.scan);
    } else if (key.character == kCharEnter || key.character == kCharEsc) {
      accepted = key.character == kCharEnter;
      break;
    } else {
      line.CharacterKey(key.character);
    }
  }

  zones.DoneZones();
  input.HidePointer();
  dialogs.CloseFileNameBox();
  return {accepted, name};
}

}  // namespace type7402
