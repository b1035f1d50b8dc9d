#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "link/protocol/phone_link.h"
#include "phone/app/file_name_prompt.h"
#include "phone/app/status_line.h"
#include "phone/app/telephone_panel.h"
#include "phone/memory/memory_image.h"
#include "phone/memory/settings.h"
#include "phone/operations/operation_core.h"
#include "phone/operations/operation_record.h"
#include "phone/short_numbers/short_number_format.h"
#include "platform/return_watch.h"
#include "ui/dialogs/dialog_set.h"
#include "ui/forms/edit_field.h"
#include "ui/forms/editor_controller.h"
#include "ui/input/input_device.h"
#include "ui/menu/menu_controller.h"

namespace type7402 {

// Where an area's content in memory came from.
enum class AreaSource : std::uint8_t {
  kNothing,  // as the program starts: nothing has filled it
  kRead,     // from the telephone
  kLoaded,   // from a data file
  kEdited,   // changed on a form since it was read or loaded
};

// The application object: the telephone link, the memory image that every
// data operation works on, the menu and the edit forms over it, the
// program's dialogs and the file names remembered for the run. Exactly one
// lives from start to exit. It must not move: the link lends its port
// buffers to the driver and the edit fields hold references into the memory
// image.
class ServiceApp final : private PanelFacts {
 public:
  // Takes the run's settings, the platform services, the screen to draw on
  // and the input to read, and installs the input object's idle hook: every
  // wait for a key services the telephone's display.
  ServiceApp(const Settings& runSettings, const Services& platform, Screen& drawOn,
             InputDevice& readFrom);
  // Closes the port first, then removes the hook, before the layers go.
  ~ServiceApp();
  ServiceApp(const ServiceApp&) = delete;
  ServiceApp& operator=(const ServiceApp&) = delete;

  // The memory areas for binding the edit fields.
  FieldAreas Areas();

  // Telephone operations; each shows its own errors and returns to the menu.
  void ReadPhone(AreaSet areas);
  void ProgramPhone(AreaSet areas);
  void ComparePhone(AreaSet areas);
  void ShowEsn();
  void ShowAbout();

  // Asks for a data file and loads it. The first call of the run is the
  // start-up load: it takes "TYPE7402.CNF" without asking.
  void LoadCommand();
  // Asks for a data file name (and whether to overwrite) and saves `areas`.
  void SaveCommand(AreaSet areas);

  // Short numbers between the telephone and a text file.
  void ExportShortNumbers();
  void ImportShortNumbers();
  void ClearShortNumbers();
  // Runs a short-number write in the Writing box; the status line then
  // says `done`, or that `name` failed; `record` is recorded with its code.
  void SendShortNumbers(const std::function<OperationResult(OperationObserver&)>& operation,
                        std::string_view name, std::string done, OperationRecord record);

  // Opens a port the technician chose (or the command line did), keeping
  // why it failed for the status line.
  bool OpenChosenPort(std::uint8_t port);
  // The port as the status line shows it.
  PortStatus Port() const override;
  // Inline: the idle hook asks it at every pass and the panel at every frame.
  PortState CurrentPortState() const {
    if (chosenPort == 0) return PortState::kNone;
    if (awaitingReturn) return PortState::kLost;
    if (!link.Port().PortOpen() || link.Port().PortNumber() != chosenPort) {
      return PortState::kClosed;
    }
    return link.Port().DeviceLost() ? PortState::kLost : PortState::kOpen;
  }
  // An area differs from what was last saved, loaded, read or programmed.
  bool Modified() const override;
  // `areas` now match their file or the telephone.
  void MarkUnmodified(AreaSet areas);
  // The operation is over: "what HH:MM" on the status line.
  void FinishTimed(std::string_view what);
  // Tells the recorder, when there is one, what came of an operation; a
  // failed one with why, as FailureOutcome gives it.
  void RecordOperation(OperationRecord record, std::string_view reason = {});
  // What the status line says of a failed operation: the box's text, or why
  // the port's device is gone when it went away ("Read failed: /dev/ttyUSB0
  // went away (unplugged?)").
  std::string FailureOutcome(std::string_view operation, MessageCode code,
                             std::string_view reason = {});
  // The reason the port's device is gone; empty while it is not.
  std::string LostReason() const;

  FileNameAnswer AskFileName(bool save, FileNameKind kind) {
    return type7402::AskFileName(dialogs, fileNames, save, kind);
  }
  // The overwrite question for an existing file: true only on "Y".
  bool ConfirmOverwrite();
  // The confirm box with `firstLine` above "Are you sure (Y/N) ?": true
  // only on "Y".
  bool Confirm(std::string_view firstLine);
  // The question before quitting with edits in memory: true only on "Y".
  bool ConfirmQuit();
  // The question before programming (`telephone`) or saving texts that
  // nothing held: true only on "Y".
  bool ConfirmBlankTexts(bool telephone);

  // The parts of the application, for the main loop and the layers that
  // work with them.
  const Settings& RunSettings() const { return settings; }
  Screen& TheScreen() const { return screen; }
  InputDevice& Input() const { return input; }
  PhoneLink& Link() { return link; }
  const PhoneLink& Link() const { return link; }
  MemoryImage& Memory() { return memory; }
  MenuController& Menu() { return menu; }
  const MenuController& Menu() const { return menu; }
  EditorController& Editor() { return editor; }
  DialogSet& Dialogs() { return dialogs; }
  FileNameSlots& FileNames() { return fileNames; }
  StatusLine& Status() { return status; }
  const StatusLine& Status() const { return status; }
  // The rows below the screen: the status line, the telephone's display and
  // the title, for the renderer to show.
  PanelSource& Panel() { return panel; }
  // The port the technician chose (or the command line did); 0 none yet.
  std::uint16_t ChosenPort() const { return chosenPort; }
  ShownPort ChosenPortState() const override { return {chosenPort, CurrentPortState()}; }
  // Where the area `area` (1, 3 or 5) in memory came from.
  AreaSource Source(std::uint8_t area) const;
  // The Alternative Texts in memory hold something: edited on the form, or
  // read or loaded and not all blank. Otherwise programming or saving them
  // would make the telephone's or the file's texts blank.
  bool TextsHeld() const override;
  // Why the start failed, one line without the program's name; empty
  // while it has not.
  const std::string& StartFailure() const { return startFailure; }
  void FailStart(std::string why) { startFailure = std::move(why); }
  // Told of every telephone operation from now on; null: nothing is recorded.
  void SetRecorder(OperationRecorder* givenRecorder) { recorder = givenRecorder; }
  // Watches for a lost port's device to come back, which then is opened
  // again; null: a lost port stays lost until the technician opens it.
  void SetReturnWatch(ReturnWatch* watch) { returnWatch = watch; }

 private:
  const Settings settings;
  const Services services;
  Screen& screen;
  InputDevice& input;
  PhoneLink link{services};
  MemoryImage memory;
  MenuController menu{screen, input, settings.hideEnabled};
  EditorController editor{menu};
  std::string startFailure;
  DialogSet dialogs{screen, input};
  FileNameSlots fileNames;
  StatusLine status;
  // Memory as last saved, loaded, read or programmed, area by area.
  struct AreaCopies {
    CustomerData customerData{};
    CountryData countryData{};
    AlternativeTexts alternativeTexts{};
  } unmodified;
  // Each area's source, and the area as it was when that source filled it:
  // an area that differs from it has been edited since.
  std::array<AreaSource, 3> sources{};
  AreaCopies sourced;
  void SetSource(AreaSet areas, AreaSource source);
  std::uint16_t chosenPort = 0;
  // Told of every telephone operation; none: nothing is recorded.
  OperationRecorder* recorder = nullptr;
  ReturnWatch* returnWatch = nullptr;
  // The chosen port's device went away and its return is awaited; the port
  // is closed meanwhile and shows as lost.
  bool awaitingReturn = false;
  void NoteLoss();
  void ReopenReturnedPort();
  void OpenReturnedPort();
  // The status line has told that the port's device went away.
  bool lossShown = false;
  // The chosen port's last open failed; cleared when it opens.
  bool openFailed = false;
  TelephonePanel panel{*this, status, menu, screen, link.Display()};
};

}  // namespace type7402
