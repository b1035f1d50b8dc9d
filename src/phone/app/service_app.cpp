#include "phone/app/service_app.h"

#include "phone/memory/data_file_format.h"
#include "phone/memory/data_files.h"
#include "phone/operations/outcome_text.h"
#include "platform/base/cp437.h"
#include "ui/input/input_device.h"

namespace type7402 {

ServiceApp::ServiceApp(const Settings& runSettings, const Services& platform, Screen& drawOn,
                       InputDevice& readFrom)
    : settings(runSettings), services(platform), screen(drawOn), input(readFrom) {
  link.Protocol().SetDelayFactor(settings.delayFactor);
  status.SetClock(services.clock);
  input.SetIdleHook([this] {
    link.Display().ServiceDisplay();
    // Nothing more to do on every pass but one look at the port: only a lost
    // device (and one awaiting its return counts as lost) needs more.
    if (CurrentPortState() != PortState::kLost) return;
    // A device that goes away while nothing runs is told at once.
    if (!lossShown) {
      status.SetOutcome(LostReason());
      NoteLoss();
      return;
    }
    ReopenReturnedPort();
  });
  MarkUnmodified(kProgramAreas);
  SetSource(kProgramAreas, AreaSource::kNothing);
}

ServiceApp::~ServiceApp() {
  link.Port().ClosePort();
  input.SetIdleHook(nullptr);
}

bool ServiceApp::OpenChosenPort(std::uint8_t port) {
  chosenPort = port;
  lossShown = false;
  awaitingReturn = false;
  if (returnWatch != nullptr) returnWatch->Stop();
  openFailed = !link.Port().OpenPort(port);
  // A port that is not open has no telephone to show.
  if (openFailed) link.Display().BlankDisplay();
  // The port field names the device and why; the outcome says what failed.
  if (openFailed) status.SetOutcome(MessageText(MessageCode::kPortOpenFailed));
  return !openFailed;
}

// The telephone that was behind the lost port shows nothing any more, and
// the watch for its return begins.
void ServiceApp::NoteLoss() {
  lossShown = true;
  link.Display().BlankDisplay();
  ReopenReturnedPort();
}

// Only between operations, so that none is retried behind the technician's
// back: the lost device is let go, its path watched, and the port opened
// again once the device was made anew there. A device that came back
// before the watch began (during the operation that found it gone, or
// while its error box was up) sends no event: one look when the watch
// begins finds it.
void ServiceApp::ReopenReturnedPort() {
  if (returnWatch == nullptr || chosenPort == 0) return;
  if (!awaitingReturn) {
    if (CurrentPortState() != PortState::kLost) return;
    const std::string device = Port().device;
    awaitingReturn = true;
    link.Port().ClosePort();
    // A watch that begins says whether one look is due at once; one that
    // cannot begin still gets that look.
    if (!returnWatch->Watch(device) || returnWatch->TakeChange()) OpenReturnedPort();
    return;
  }
  if (returnWatch->TakeChange()) OpenReturnedPort();
}

void ServiceApp::OpenReturnedPort() {
  if (!link.Port().OpenPort(static_cast<std::uint8_t>(chosenPort))) return;
  awaitingReturn = false;
  lossShown = false;
  returnWatch->Stop();
  // Nothing the telephone showed before counts: the display starts as at a
  // reset, and test mode is to be shown anew by the telephone there now.
  link.Display().ResetDisplay();
  // The reason it went is over: say that it is back.
  status.SetOutcome(Port().device + " is back");
}

PortStatus ServiceApp::Port() const {
  PortStatus port;
  port.number = chosenPort;
  port.state = CurrentPortState();
  if (chosenPort == 0) return port;
  const SerialDriver* driver = services.serial;
  if (driver != nullptr) port.device = driver->DevicePath(static_cast<std::uint8_t>(chosenPort));
  if (port.device.empty()) port.device = link.Port().OpenFailure().path;
  if (openFailed && port.state == PortState::kClosed) {
    port.failure = PortFailureReason(link.Port().OpenFailure());
  }
  return port;
}

std::string ServiceApp::LostReason() const {
  if (CurrentPortState() != PortState::kLost) return {};
  const SerialDriver* driver = services.serial;
  std::string why =
      driver != nullptr ? driver->LineFailure(static_cast<std::uint8_t>(chosenPort)) : "";
  if (!why.empty()) return why;
  const std::string device = Port().device;
  return LostDeviceReason(device.empty() ? "COM" + std::to_string(chosenPort) : device);
}

std::string ServiceApp::FailureOutcome(std::string_view operation, MessageCode code,
                                       std::string_view reason) {
  const std::string lost = LostReason();
  if (lost.empty()) return FailedOutcome(operation, code, reason);
  // The operation is over: the watch begins now, not at the first wait for
  // a key.
  if (!lossShown) NoteLoss();
  return std::string(operation) + " failed: " + lost;
}

bool ServiceApp::Modified() const {
  return memory.customerData != unmodified.customerData ||
         memory.countryData != unmodified.countryData ||
         memory.alternativeTexts != unmodified.alternativeTexts;
}

void ServiceApp::MarkUnmodified(AreaSet areas) {
  if (areas.Contains(kAreaCustomerData)) unmodified.customerData = memory.customerData;
  if (areas.Contains(kAreaCountryData)) unmodified.countryData = memory.countryData;
  if (areas.Contains(kAreaAlternativeTexts)) unmodified.alternativeTexts = memory.alternativeTexts;
}

namespace {

// The three areas in the order of the sources.
constexpr std::array<std::uint8_t, 3> kSourcedAreas = {kAreaCustomerData, kAreaCountryData,
                                                       kAreaAlternativeTexts};

}  // namespace

AreaSource ServiceApp::Source(std::uint8_t area) const {
  bool edited = false;
  std::size_t index = 0;
  if (area == kAreaCustomerData) {
    edited = memory.customerData != sourced.customerData;
  } else if (area == kAreaCountryData) {
    edited = memory.countryData != sourced.countryData;
    index = 1;
  } else if (area == kAreaAlternativeTexts) {
    edited = memory.alternativeTexts != sourced.alternativeTexts;
    index = 2;
  } else {
    return AreaSource::kNothing;
  }
  return edited ? AreaSource::kEdited : sources[index];
}

bool ServiceApp::TextsHeld() const {
  switch (Source(kAreaAlternativeTexts)) {
    case AreaSource::kNothing:
      return false;
    case AreaSource::kEdited:
      return true;
    case AreaSource::kRead:
    case AreaSource::kLoaded:
      break;
  }
  return !AllBlank(memory.alternativeTexts);
}

void ServiceApp::SetSource(AreaSet areas, AreaSource source) {
  for (std::size_t i = 0; i < kSourcedAreas.size(); ++i) {
    if (areas.Contains(kSourcedAreas[i])) sources[i] = source;
  }
  if (areas.Contains(kAreaCustomerData)) sourced.customerData = memory.customerData;
  if (areas.Contains(kAreaCountryData)) sourced.countryData = memory.countryData;
  if (areas.Contains(kAreaAlternativeTexts)) sourced.alternativeTexts = memory.alternativeTexts;
}

void ServiceApp::FinishTimed(std::string_view what) {
  TimeOfDay now;
  if (Calendar* calendar = services.calendar) now = calendar->Now();
  status.Finish(TimedOutcome(what, now.hour, now.minute));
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
  app.Dialogs().AddYesNoZones(zones, true);
  open();
  InputDevice& input = app.Input();
  input.ShowPointer();
  const std::uint8_t answer = AskChoice(app.Menu(),
                                        "\x1B"
                                        "NY",
                                        zones);
  input.HidePointer();
  close();
  zones.DoneZones();
  return answer == 'Y';
}

}  // namespace

bool ServiceApp::ConfirmOverwrite() {
  return AskYesNo(
      *this, [this] { dialogs.OpenOverwriteBox(); }, [this] { dialogs.CloseOverwriteBox(); });
}

bool ServiceApp::ConfirmQuit() {
  return AskYesNo(
      *this, [this] { dialogs.OpenQuitBox(); }, [this] { dialogs.CloseQuitBox(); });
}

bool ServiceApp::ConfirmBlankTexts(bool telephone) {
  return AskYesNo(
      *this, [this, telephone] { dialogs.OpenBlankTextsBox(telephone); },
      [this] { dialogs.CloseBlankTextsBox(); });
}

bool ServiceApp::Confirm(std::string_view firstLine) {
  return AskYesNo(
      *this, [this, firstLine] { dialogs.OpenConfirmBox(firstLine); },
      [this] { dialogs.CloseConfirmBox(); });
}

void ServiceApp::LoadCommand() {
  const FileNameAnswer answer = AskFileName(false, FileNameKind::kConfigurationLoad);
  if (!answer.accepted) return;
  const DataFileLoad result = LoadDataFile(memory, answer.name, *services.calendar);
  if (result.code == MessageCode::kNone) {
    SetSource(result.areas, AreaSource::kLoaded);
    MarkUnmodified(kProgramAreas);
    status.SetOutcome("Loaded " + Cp437ToUtf8(answer.name));
  } else {
    status.SetOutcome(FileFailureOutcome("LOAD", result.failure, result.code));
    dialogs.ShowError(result.code);
  }
}

void ServiceApp::SaveCommand(AreaSet areas) {
  FileNameKind kind = FileNameKind::kStationSave;
  if (areas.Contains(kAreaAlternativeTexts)) {
    kind = FileNameKind::kTextsSave;
  } else if (areas.Contains(kAreaRadioParameters)) {
    kind = FileNameKind::kRadioParameters;
  }
  const FileNameAnswer answer = AskFileName(true, kind);
  if (!answer.accepted) return;
  // The name decides whether the file holds texts (a ".CNF" does); texts
  // nothing held would make the file's blank.
  if (SavesTexts(areas, answer.name) && !TextsHeld() && !ConfirmBlankTexts(false)) return;
  if (FileExists(answer.name) && !ConfirmOverwrite()) return;
  const FileResult result = SaveDataFile(memory, answer.name, areas);
  if (result.code == MessageCode::kNone) {
    MarkUnmodified(areas);
    status.SetOutcome("Saved " + Cp437ToUtf8(answer.name));
  } else {
    status.SetOutcome(FileFailureOutcome("SAVE", result.failure, result.code));
    dialogs.ShowError(result.code);
  }
}

}  // namespace type7402
