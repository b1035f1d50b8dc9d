#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "messages/message_code.h"
#include "ui/input/hot_zone.h"
#include "ui/screen/text_window.h"

namespace type7402 {

class InputDevice;
class MenuController;
struct Screen;

// The fixed dialog windows, in the order the dialog set holds them.
enum class DialogBox : std::uint8_t {
  kReading,
  kWriting,
  kComparing,
  kOverwrite,
  kConfirm,
  kAbout,
  kError,
  kPort,
  kFileName,
  kQuit,
  kBlankTexts,
};
inline constexpr std::size_t kDialogBoxCount = 11;

// The program's fixed dialogs: progress boxes, questions, the About frame,
// the error box, the port selection, the file-name frame and the quit
// question. Each open
// operation opens the box's window and writes its content; each close
// operation closes it again (the box's inside must still be the current text
// window). In monochrome mode a box's colours change for good at its first
// opening. The boxes open on `screen`; the error box waits on `input`.
class DialogSet {
 public:
  DialogSet(Screen& screen, InputDevice& input);

  // Progress boxes: the area name goes from column 9 of line 1, progress from
  // column 16 of the "Please wait... " line, where the cursor is left.
  void OpenReadingBox();
  void CloseReadingBox();
  void OpenWritingBox();
  void CloseWritingBox();
  void OpenComparingBox();
  void CloseComparingBox();
  // Questions with Yes and No buttons (AddYesNoZones); cursor after the
  // question, at column 22 of line 3.
  void OpenOverwriteBox();
  void CloseOverwriteBox();
  void OpenConfirmBox(std::string_view firstLine);
  void CloseConfirmBox();
  // Quitting with edits in memory, in the overwrite question's box.
  void OpenQuitBox();
  void CloseQuitBox();
  // Programming (`telephone`) or saving Alternative Texts that nothing
  // held, in the quit question's box.
  void OpenBlankTextsBox(bool telephone);
  void CloseBlankTextsBox();
  // The frame only; the caller writes up to nine lines of 36 characters.
  void OpenAboutBox(std::string_view title);
  void CloseAboutBox();
  // The message lines of the code; a code without lines shows an empty box.
  void OpenErrorBox(MessageCode code);
  void CloseErrorBox();
  // Buttons 1, 2 and Esc (AddPortZones).
  void OpenPortBox();
  void ClosePortBox();
  // Empty; the file-name prompt writes its own text and buttons.
  void OpenFileNameBox();
  void CloseFileNameBox();

  // Button zones in screen cells. With `fresh` the list is emptied first;
  // the caller frees it after the dialog.
  void AddYesNoZones(ZoneList& zones, bool fresh) const;
  void AddPortZones(ZoneList& zones, bool fresh) const;
  void AddFileNameZones(ZoneList& zones, bool fresh) const;

  // Shows the code's lines in the error box, rings the bell and waits for a
  // key or a mouse button (WaitAnyKey).
  void ShowError(MessageCode code);

  // Whether the box is open now; whether any is.
  bool IsOpen(DialogBox box) const { return open[static_cast<std::size_t>(box)]; }
  bool AnyOpen() const;

  WindowFrame& Box(DialogBox box) { return windows[static_cast<std::size_t>(box)]; }
  const WindowFrame& Box(DialogBox box) const { return windows[static_cast<std::size_t>(box)]; }

  Screen& screen;
  InputDevice& input;

 private:
  void Open(DialogBox box);
  void Close(DialogBox box);

  std::array<WindowFrame, kDialogBoxCount> windows{};
  std::array<bool, kDialogBoxCount> open{};
};

// Waits for an answer: returns the upper-case character ("a".."z" raised) of
// an ordinary key or zone click that is among `allowed`. Any other key is
// offered to the menu as a shortcut (passive); when the menu takes it the
// wait ends with 0 and the new selection stays pending for the main loop.
// Keys already waiting are discarded first; while nothing arrives the input
// object idles (the application services the telephone's display there).
std::uint8_t AskChoice(MenuController& app, std::string_view allowed, const ZoneList& zones);

// Discards waiting keys, then waits for a key or a mouse button (a press
// ends the wait at once; a button already held when the wait begins counts
// only after its release), idling meanwhile; the key that ended the wait is
// consumed.
void WaitAnyKey(InputDevice& input);

}  // namespace type7402
