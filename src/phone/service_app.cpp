#include "phone/service_app.h"

#include "ui/input_device.h"

namespace type7402 {

FieldAreas ServiceApp::Areas() {
  return FieldAreas{memory.customerData, memory.countryData, memory.alternativeTexts};
}

bool ServiceApp::ConfirmOverwrite() {
  ZoneList zones;
  dialogs.AddYesNoZones(zones, true);
  dialogs.OpenOverwriteBox();
  InputDevice& input = Input();
  input.ShowPointer();
  const std::uint8_t answer = AskChoice(*this,
                                        "\x1B"
                                        "NY",
                                        zones);
  input.HidePointer();
  dialogs.CloseOverwriteBox();
  zones.DoneZones();
  return answer == 'Y';
}

}  // namespace type7402
