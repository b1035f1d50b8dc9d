/*
 * Hands the controller's own field list to the free functions that fill it and then bind it.
 */
#include "ui/forms/editor_controller.h"

namespace type7402 {

EditorController::EditorController(MenuController& menuController)
    : menu(menuController), input(menuController.Input()) {}

std::uint16_t EditorController::LoadFieldList(std::string_view fileName, CallResult* failure) {
  // Unqualified, the name would find this member instead of the free function.
  return type7402::LoadFieldList(fileName, fieldHead, failure);
}

void EditorController::BindFields(const FieldAreas& areas) {
  type7402::BindFields(fieldHead, areas);
}

}  // namespace type7402
