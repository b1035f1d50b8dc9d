#include "shell/app/main_loop.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "messages/message_code.h"
#include "phone/app/service_app.h"
#include "platform/key_code.h"
#include "shell/app/data_directory.h"
#include "ui/input/hot_zone.h"

namespace type7402 {
namespace {

constexpr std::string_view kMenuFileName = "TYPE7402.MNU";
constexpr std::string_view kFieldFileName = "TYPE7402.EDT";

constexpr std::uint16_t kAnyItem = 0xFFFF;
constexpr std::uint16_t kQuitMenu = 2;
constexpr std::uint16_t kQuitItem = 7;
constexpr std::uint16_t kEditMenu = 3;
constexpr std::uint16_t kFirstForm = 1;

// What the main loop does once a row's operation has returned.
enum class Afterwards : std::uint8_t {
  kResetSelection,
  // Menu 2: a shortcut typed during the operation's question may have chosen
  // Quit, which then ends the loop without a reset.
  kResetUnlessQuit,
  // The edit forms: the menu bar next, unless a shortcut chose another menu.
  kMenuIfStillForms,
  kEnd,
};

struct DispatchRow {
  std::uint16_t menu = 0;
  std::uint16_t item = kAnyItem;
  void (*operation)(ServiceApp&) = nullptr;
  Afterwards afterwards = Afterwards::kResetSelection;
};

// First matching row wins; a row without an operation does nothing.
constexpr DispatchRow kDispatchTable[] = {
    {1, kAnyItem, [](ServiceApp& app) { app.ShowAbout(); }, Afterwards::kResetSelection},
    {2, 1, [](ServiceApp& app) { app.ReadPhone(kReadAreas); }, Afterwards::kResetUnlessQuit},
    {2, 2, [](ServiceApp& app) { app.ProgramPhone(kProgramAreas); }, Afterwards::kResetUnlessQuit},
    {2, 3, [](ServiceApp& app) { app.ComparePhone(kCompareAreas); }, Afterwards::kResetUnlessQuit},
    {2, 4, [](ServiceApp& app) { app.ShowEsn(); }, Afterwards::kResetUnlessQuit},
    {2, 5, [](ServiceApp& app) { app.SaveCommand(kStationAreas); }, Afterwards::kResetUnlessQuit},
    {2, 6, [](ServiceApp& app) { app.LoadCommand(); }, Afterwards::kResetUnlessQuit},
    {kQuitMenu, kQuitItem, nullptr, Afterwards::kEnd},
    {2, kAnyItem, nullptr, Afterwards::kResetUnlessQuit},
    {kEditMenu, kAnyItem, [](ServiceApp& app) { app.Editor().EditForm(); },
     Afterwards::kMenuIfStillForms},
    {4, 1, [](ServiceApp& app) { app.ExportShortNumbers(); }, Afterwards::kResetSelection},
    {4, 2, [](ServiceApp& app) { app.ImportShortNumbers(); }, Afterwards::kResetSelection},
    {4, 3, [](ServiceApp& app) { app.ClearShortNumbers(); }, Afterwards::kResetSelection},
    {4, kAnyItem, nullptr, Afterwards::kResetSelection},
    {5, 1, [](ServiceApp& app) { SelectComPort(app); }, Afterwards::kResetSelection},
    {5, kAnyItem, nullptr, Afterwards::kResetSelection},
};

const DispatchRow* FindRow(std::uint16_t menu, std::uint16_t item) {
  for (const DispatchRow& row : kDispatchTable) {
    if (row.menu == menu && (row.item == kAnyItem || row.item == item)) return &row;
  }
  return nullptr;
}

bool QuitChosen(const ServiceApp& app) {
  return app.Menu().CurrentMenu() == kQuitMenu && app.Menu().CurrentItem() == kQuitItem;
}

// Edit form 1 next, without the menu bar: the resting screen.
void ResetSelection(ServiceApp& app, bool& showMenu) {
  showMenu = false;
  app.Menu().Select(kEditMenu, kFirstForm);
}

// Quit ends the run at once unless memory holds edits that nothing has
// saved or sent: then only "Y" to the quit question ends it. "N" and Esc go
// back to the resting screen; a shortcut typed instead leaves its choice to
// the loop.
bool QuitConfirmed(ServiceApp& app, bool& showMenu) {
  if (!QuitChosen(app)) return false;
  if (!app.Modified() || app.ConfirmQuit()) return true;
  if (QuitChosen(app)) ResetSelection(app, showMenu);
  return false;
}

}  // namespace

namespace {

// The menu and edit-field files, then the fields bound to the memory image;
// false, with the app's startFailure saying why, when either is unusable.
bool LoadDescriptionFiles(ServiceApp& app) {
  CallResult failure;
  const DescriptionFileLookup menuFile =
      FindDescriptionFile(app.RunSettings().dataDirectory, kMenuFileName);
  if (app.Menu().LoadMenu(menuFile.path, &failure) != kMenuLoaded) {
    app.FailStart(UnusableFileLine(kMenuFileName, menuFile, failure.Reason()));
    return false;
  }
  const DescriptionFileLookup fieldFile =
      FindDescriptionFile(app.RunSettings().dataDirectory, kFieldFileName);
  if (app.Editor().LoadFieldList(fieldFile.path, &failure) != kFieldListLoaded) {
    app.FailStart(UnusableFileLine(kFieldFileName, fieldFile, failure.Reason()));
    return false;
  }
  app.Editor().BindFields(app.Areas());
  return true;
}

}  // namespace

bool RunMainLoop(ServiceApp& app) {
  bool showMenu = false;
  app.TheScreen().video->GotoXY(1, 1);
  app.Input().CursorOff();
  const bool loaded = LoadDescriptionFiles(app);
  app.Input().CursorOn();
  if (!loaded) return false;
  app.Menu().DrawBar();

  if (app.RunSettings().port == PortChoice::kAsk) {
    SelectComPort(app);
  } else if (!app.OpenChosenPort(app.RunSettings().port == PortChoice::kCom1 ? 1 : 2)) {
    app.Dialogs().ShowError(MessageCode::kPortOpenFailed);
  }
  app.LoadCommand();
  ResetSelection(app, showMenu);

  do {
    if (showMenu || app.Menu().CurrentItem() == 0) app.Menu().MenuLoop();
    const DispatchRow* row = FindRow(app.Menu().CurrentMenu(), app.Menu().CurrentItem());
    if (row == nullptr) {
      // A menu without operations: let the technician choose again rather
      // than dispatching the same selection for ever.
      showMenu = true;
      continue;
    }
    if (row->operation != nullptr) row->operation(app);
    switch (row->afterwards) {
      case Afterwards::kResetSelection:
        ResetSelection(app, showMenu);
        break;
      case Afterwards::kResetUnlessQuit:
        if (!QuitChosen(app)) ResetSelection(app, showMenu);
        break;
      case Afterwards::kMenuIfStillForms:
        showMenu = app.Menu().CurrentMenu() == kEditMenu;
        break;
      case Afterwards::kEnd:
        break;
    }
  } while (!QuitConfirmed(app, showMenu));
  return true;
}

void SelectComPort(ServiceApp& app) {
  ZoneList zones;
  app.Dialogs().AddPortZones(zones, true);
  app.Input().CursorOff();
  app.Dialogs().OpenPortBox();
  app.Input().ShowPointer();
  constexpr char kAllowed[] = {static_cast<char>(kCharEsc), '1', '2'};
  const std::uint8_t answer =
      AskChoice(app.Menu(), std::string_view(kAllowed, sizeof kAllowed), zones);
  app.Input().HidePointer();
  app.Dialogs().ClosePortBox();
  app.Input().CursorOn();
  if (answer == '1' || answer == '2') {
    if (!app.OpenChosenPort(static_cast<std::uint8_t>(answer - '0'))) {
      app.Dialogs().ShowError(MessageCode::kPortOpenFailed);
    }
  }
  zones.DoneZones();
}

}  // namespace type7402
