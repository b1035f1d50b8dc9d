#pragma once

#include <string>

#include "platform/key_code.h"

namespace type7402 {

class DialogSet;

// What still acts while a terminal too small for the screen shows a notice
// instead of it (Ctrl-L and Ctrl-Z act anyway): Alt-X, when no box waits
// for an answer, asks to quit as it does on the screen; while the quit
// question is open, its answers. Every other key would act unseen and is
// dropped.
bool KeyTakenHidden(const DialogSet& dialogs, KeyCode key);

// The notice's line that names those keys, or puts the quit question.
std::string HiddenScreenKeys(const DialogSet& dialogs);

}  // namespace type7402
