#include "ui/dialogs/dialog_set.h"

#include <algorithm>

#include "platform/base/national_upcase.h"
#include "ui/input/input_device.h"
#include "ui/menu/menu_controller.h"
#include "ui/screen/screen.h"

namespace type7402 {

namespace {

struct DialogLayout {
  std::uint8_t x1;
  std::uint8_t y1;
  std::uint8_t x2;
  std::uint8_t y2;
  std::string_view title;
  std::uint8_t frameColor;
  std::uint8_t titleColor;
  std::uint8_t textColor;
  std::uint8_t backColor;
};

// In DialogBox order. Progress boxes on light grey, the questions (the quit
// question as the overwrite question) and the error box on red (the error text blinks), About on
// blue, the port box on green, the file-name window on cyan.
constexpr std::array<DialogLayout, kDialogBoxCount> kLayouts{{
    {4, 17, 33, 22, " WORKING ", 15, 14, 15, 7},
    {4, 17, 33, 22, " WORKING ", 15, 14, 15, 7},
    {4, 17, 33, 23, " WORKING ", 15, 14, 15, 7},
    {2, 17, 31, 24, " WARNING ", 15, 14, 15, 4},
    {2, 17, 31, 24, " ATTENTION ", 15, 14, 15, 4},
    {2, 14, 40, 24, "", 15, 14, 15, 1},
    {2, 19, 31, 24, " ERROR ", 15, 14, 143, 4},
    {20, 8, 60, 20, " SELECT COM PORT ", 15, 14, 15, 2},
    {4, 11, 47, 23, " ENTER FILE NAME ", 15, 14, 15, 3},
    {2, 17, 31, 24, " WARNING ", 15, 14, 15, 4},
    {2, 17, 31, 24, " WARNING ", 15, 14, 15, 4},
}};

constexpr std::uint8_t kEscKey = 27;
constexpr std::uint8_t kEnterKey = 13;
constexpr char kBell[] = "\a";

// Code page 437 button lines of the questions: "┌──────┐ ┌──────┐" and so on.
constexpr std::string_view kYesNoTop =
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
constexpr std::string_view kYesNoMiddle = "\xB3 Yes  \xB3 \xB3 No   \xB3";
constexpr std::string_view kYesNoBottom =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
// The port buttons: "┌─────┐", "│  1  │ ...", "└─────┘".
constexpr std::string_view kPortTop = "\xDA\xC4\xC4\xC4\xC4\xC4\xBF";
constexpr std::string_view kPortBottom = "\xC0\xC4\xC4\xC4\xC4\xC4\xD9";
constexpr std::string_view kPortLines[] = {
    "\xB3  1  \xB3 Press digit 1 to use COM1:",
    "\xB3  2  \xB3 Press digit 2 to use COM2:",
    "\xB3 Esc \xB3 Press ESC to continue.",
};

// A question leaves the cursor after its text.
constexpr int kQuestionColumn = 22;

void WriteAt(VideoMemory* video, int column, int line, std::string_view text) {
  if (video == nullptr) return;
  video->GotoXY(column, line);
  video->Write(text);
}

void GotoAt(VideoMemory* video, int column, int line) {
  if (video != nullptr) video->GotoXY(column, line);
}

void WriteButtons(VideoMemory* video, int firstLine) {
  WriteAt(video, 1, firstLine, kYesNoTop);
  WriteAt(video, 1, firstLine + 1, kYesNoMiddle);
  WriteAt(video, 1, firstLine + 2, kYesNoBottom);
}

HotZone Zone(int x1, int y1, int x2, int y2, std::uint8_t character) {
  return HotZone{static_cast<std::uint16_t>(x1), static_cast<std::uint16_t>(y1),
                 static_cast<std::uint16_t>(x2), static_cast<std::uint16_t>(y2),
                 KeyCode{character, 0}};
}

}  // namespace

DialogSet::DialogSet(Screen& drawOn, InputDevice& waitOn) : screen(drawOn), input(waitOn) {
  for (std::size_t i = 0; i < kDialogBoxCount; ++i) {
    const DialogLayout& layout = kLayouts[i];
    windows[i] = WindowFrame{layout.x1,
                             layout.y1,
                             layout.x2,
                             layout.y2,
                             std::string(layout.title),
                             layout.frameColor,
                             layout.titleColor,
                             layout.textColor,
                             layout.backColor};
  }
}

void DialogSet::Open(DialogBox box) {
  OpenWindow(screen, Box(box));
  open[static_cast<std::size_t>(box)] = true;
}

void DialogSet::Close(DialogBox box) {
  CloseWindow(screen, Box(box));
  open[static_cast<std::size_t>(box)] = false;
}

bool DialogSet::AnyOpen() const {
  return std::ranges::any_of(open, [](bool isOpen) { return isOpen; });
}

void DialogSet::OpenReadingBox() {
  Open(DialogBox::kReading);
  WriteAt(screen.video, 1, 1, "Reading ");
  WriteAt(screen.video, 1, 2, "from mobile telephone.");
  WriteAt(screen.video, 1, 4, "Please wait... ");
}

void DialogSet::CloseReadingBox() { Close(DialogBox::kReading); }

void DialogSet::OpenWritingBox() {
  Open(DialogBox::kWriting);
  WriteAt(screen.video, 1, 1, "Writing ");
  WriteAt(screen.video, 1, 2, "to mobile telephone.");
  WriteAt(screen.video, 1, 4, "Please wait... ");
}

void DialogSet::CloseWritingBox() { Close(DialogBox::kWriting); }

void DialogSet::OpenComparingBox() {
  Open(DialogBox::kComparing);
  WriteAt(screen.video, 1, 1, "Comparing MEMORY to mobile");
  WriteAt(screen.video, 1, 2, "telephone DATA area.");
  WriteAt(screen.video, 1, 5, "Please wait... ");
}

void DialogSet::CloseComparingBox() { Close(DialogBox::kComparing); }

void DialogSet::OpenOverwriteBox() {
  Open(DialogBox::kOverwrite);
  WriteAt(screen.video, 1, 1, "File already exists!");
  WriteAt(screen.video, 1, 2, "Do you want to");
  WriteAt(screen.video, 1, 3, "overwrite it (Y/N) ? ");
  WriteButtons(screen.video, 4);
  GotoAt(screen.video, kQuestionColumn, 3);
}

void DialogSet::CloseOverwriteBox() { Close(DialogBox::kOverwrite); }

void DialogSet::OpenConfirmBox(std::string_view firstLine) {
  Open(DialogBox::kConfirm);
  const WindowFrame& window = Box(DialogBox::kConfirm);
  // A longer line would wrap over the question.
  const std::size_t width = static_cast<std::size_t>(window.x2 - window.x1 - 1);
  WriteAt(screen.video, 1, 1, firstLine.substr(0, std::min(firstLine.size(), width)));
  WriteAt(screen.video, 1, 3, "Are you sure (Y/N) ?");
  WriteButtons(screen.video, 4);
  GotoAt(screen.video, kQuestionColumn, 3);
}

void DialogSet::CloseConfirmBox() { Close(DialogBox::kConfirm); }

void DialogSet::OpenQuitBox() {
  static constexpr std::string_view kQuestion = "quit anyway (Y/N) ? ";
  Open(DialogBox::kQuit);
  WriteAt(screen.video, 1, 1, "Memory is modified!");
  WriteAt(screen.video, 1, 2, "Do you want to");
  WriteAt(screen.video, 1, 3, kQuestion);
  WriteButtons(screen.video, 4);
  GotoAt(screen.video, static_cast<int>(kQuestion.size()) + 1, 3);
}

void DialogSet::CloseQuitBox() { Close(DialogBox::kQuit); }

void DialogSet::OpenBlankTextsBox(bool telephone) {
  static constexpr std::string_view kQuestion = "become blank! Go on (Y/N) ?";
  Open(DialogBox::kBlankTexts);
  WriteAt(screen.video, 1, 1, "Texts blank in memory: the");
  WriteAt(screen.video, 1, 2, telephone ? "telephone's texts would" : "file's texts would");
  WriteAt(screen.video, 1, 3, kQuestion);
  WriteButtons(screen.video, 4);
  GotoAt(screen.video, static_cast<int>(kQuestion.size()) + 1, 3);
}

void DialogSet::CloseBlankTextsBox() { Close(DialogBox::kBlankTexts); }

void DialogSet::OpenAboutBox(std::string_view title) {
  Box(DialogBox::kAbout).title = std::string(title);
  Open(DialogBox::kAbout);
}

void DialogSet::CloseAboutBox() { Close(DialogBox::kAbout); }

void DialogSet::OpenErrorBox(MessageCode code) {
  Open(DialogBox::kError);
  int line = 1;
  for (const std::string_view text : MessageLines(code)) WriteAt(screen.video, 1, line++, text);
}

void DialogSet::CloseErrorBox() { Close(DialogBox::kError); }

void DialogSet::OpenPortBox() {
  Open(DialogBox::kPort);
  for (int i = 0; i < 3; ++i) {
    const int line = 2 + 3 * i;
    WriteAt(screen.video, 2, line, kPortTop);
    WriteAt(screen.video, 2, line + 1, kPortLines[i]);
    WriteAt(screen.video, 2, line + 2, kPortBottom);
  }
}

void DialogSet::ClosePortBox() { Close(DialogBox::kPort); }

void DialogSet::OpenFileNameBox() { Open(DialogBox::kFileName); }

void DialogSet::CloseFileNameBox() { Close(DialogBox::kFileName); }

// Each zone covers its drawn button, frame included.
void DialogSet::AddYesNoZones(ZoneList& zones, bool fresh) const {
  if (fresh) zones.InitZones();
  const WindowFrame& box = Box(DialogBox::kConfirm);
  zones.AddZone(Zone(box.x1 + 1, box.y1 + 4, box.x1 + 8, box.y1 + 6, 'Y'));
  zones.AddZone(Zone(box.x1 + 10, box.y1 + 4, box.x1 + 17, box.y1 + 6, 'N'));
}

void DialogSet::AddPortZones(ZoneList& zones, bool fresh) const {
  if (fresh) zones.InitZones();
  const WindowFrame& box = Box(DialogBox::kPort);
  zones.AddZone(Zone(box.x1 + 2, box.y1 + 2, box.x1 + 8, box.y1 + 4, '1'));
  zones.AddZone(Zone(box.x1 + 2, box.y1 + 5, box.x1 + 8, box.y1 + 7, '2'));
  zones.AddZone(Zone(box.x1 + 2, box.y1 + 8, box.x1 + 8, box.y1 + 10, kEscKey));
}

void DialogSet::AddFileNameZones(ZoneList& zones, bool fresh) const {
  if (fresh) zones.InitZones();
  const WindowFrame& box = Box(DialogBox::kFileName);
  zones.AddZone(Zone(box.x1 + 1, box.y1 + 6, box.x1 + 8, box.y1 + 8, kEnterKey));
  zones.AddZone(Zone(box.x1 + 1, box.y1 + 9, box.x1 + 8, box.y1 + 11, kEscKey));
}

void DialogSet::ShowError(MessageCode code) {
  input.CursorOff();
  OpenErrorBox(code);
  input.ShowPointer();
  if (VideoMemory* video = screen.video) video->Write(kBell);
  WaitAnyKey(input);
  input.HidePointer();
  CloseErrorBox();
  input.CursorOn();
}

std::uint8_t AskChoice(MenuController& app, std::string_view allowed, const ZoneList& zones) {
  InputDevice& input = app.Input();
  input.DiscardKeys();
  for (;;) {
    auto [character, scan] = input.WaitInput(zones);
    const std::uint8_t upper = AsciiUpCase(character);
    if (scan == 0 && allowed.find(static_cast<char>(upper)) != std::string_view::npos) {
      return upper;
    }
    // A menu shortcut ends the question; the main loop runs the new choice.
    if (app.MenuKey(character, scan, false)) return 0;
    // A zone whose key is no answer repeats while the button is held.
    if (input.ButtonDown()) input.Idle();
  }
}

void WaitAnyKey(InputDevice& input) {
  input.DiscardKeys();
  // A button still held from the click that led here (a port button whose
  // port then fails to open) would close the message before it is seen: it
  // counts only once it has been released. A new press ends the wait at
  // once, without waiting for its release.
  bool heldBefore = input.ButtonDown();
  for (;;) {
    if (input.KeyWaiting()) break;
    const bool down = input.ButtonDown();
    if (down && !heldBefore) break;
    if (!down) heldBefore = false;
    input.Idle();
  }
  input.DiscardKeys();
}

}  // namespace type7402
