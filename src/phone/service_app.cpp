/*
 * Couples the input device to the telephone link for the lifetime of the app object and asks its
 * Yes/No questions. The idle hook set in the constructor services the link's display while input
 * waits, and the destructor takes it out again. Both questions run through one template and differ
 * only in the box they open and close.
 */
#include "phone/service_app.h"

#include "ui/input_device.h"

namespace type7402 {

ServiceApp::ServiceApp(const Settings& runSettings, Screen& drawOn, InputDevice& readFrom)
    : settings(runSettings), screen(drawOn), input(readFrom) {
  link.SetDelayFactor(settings.delayFactor);
  // The hook captures a bare this and is held by the input device, so it must not outlive this
  // object; the destructor clears it.
  input.SetIdleHook([this] { link.ServiceDisplay(); });
}

ServiceApp::~ServiceApp() {
  link.ClosePort();
  input.SetIdleHook(nullptr);
}

FieldAreas ServiceApp::Areas() {
  return FieldAreas{memory.customerData, memory.countryData, memory.alternativeTexts};
}

namespace {

// Every Yes/No question in the same order: button zones, box, pointer shown
// for the answer (Esc, "N" or "Y"), pointer hidden, box closed, zones freed.
template <typename OpenBox, typename CloseBox>
bool AskYesNo(ServiceApp& app, OpenBox open, CloseBox close) {
  ZoneList zones;
  app.dialogs.AddYesNoZones(zones, true);
  open();
  InputDevice& input = app.input;
  input.ShowPointer();
  const std::uint8_t answer = AskChoice(app.menu,
                                        "\x1B"
                                        "NY",
                                        zones);
  input.HidePointer();
  close();
  zones.DoneZones();
  // Esc gives false just like N, so only an explicit Y confirms.
  return answer == 'Y';
}

}  // namespace

bool ServiceApp::ConfirmOverwrite() {
  return AskYesNo(
      *this, [this] { dialogs.OpenOverwriteBox(); }, [this] { dialogs.CloseOverwriteBox(); });
}

bool ServiceApp::Confirm(std::string_view firstLine) {
  return AskYesNo(
      *this, [this, firstLine] { dialogs.OpenConfirmBox(firstLine); },
      [this] { dialogs.CloseConfirmBox(); });
}

}  // namespace type7402
