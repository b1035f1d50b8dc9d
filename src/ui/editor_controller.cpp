/*
 * Forwards to the free functions of the same names, handing them the controller's own field list;
 * loading comes before binding, which walks the loaded records.
 */
#include "ui/editor_controller.h"

namespace type7402 {

EditorController::EditorController(MenuController& menuController)
    : menu(menuController), input(menuController.Input()) {}

std::uint16_t EditorController::LoadFieldList(std::string_view fileName, std::string* reason) {
  return type7402::LoadFieldList(fileName, fieldHead, reason);
}

void EditorController::BindFields(const FieldAreas& areas) {
  type7402::BindFields(fieldHead, areas);
}

}  // namespace type7402
