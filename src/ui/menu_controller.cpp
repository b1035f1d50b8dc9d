#include "ui/menu_controller.h"

namespace type7402 {

MenuController::MenuController(Screen& drawOn, InputDevice& readFrom, bool hiding)
    : hideEnabled(hiding), screen(drawOn), input(readFrom) {}

MenuController::~MenuController() { FreeMenu(); }

void MenuController::FreeMenu() {
  dropMark = nullptr;
  // Unlinking one record at a time keeps a long list from recursing deeply.
  while (menuHead) menuHead = std::move(menuHead->next);
  titleCount = 0;
}

}  // namespace type7402
