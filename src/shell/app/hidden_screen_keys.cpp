#include "shell/app/hidden_screen_keys.h"

#include "ui/dialogs/dialog_set.h"

namespace type7402 {

bool KeyTakenHidden(const DialogSet& dialogs, KeyCode key) {
  if (dialogs.IsOpen(DialogBox::kQuit)) {
    // The question's own answers only: another key would end it as No, or
    // go to the menu behind it.
    return key == KeyCode{'y', 0} || key == KeyCode{'Y', 0} || key == KeyCode{'n', 0} ||
           key == KeyCode{'N', 0} || key == kKeyEsc;
  }
  return key == AltLetterKey('x') && !dialogs.AnyOpen();
}

std::string HiddenScreenKeys(const DialogSet& dialogs) {
  if (dialogs.IsOpen(DialogBox::kQuit)) return "Memory is modified! Quit anyway (Y/N) ?";
  if (dialogs.AnyOpen()) return "Ctrl-Z suspends; a box waits for a larger window";
  return "Ctrl-Z suspends, Alt-X quits";
}

}  // namespace type7402
