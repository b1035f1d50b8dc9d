#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "link/display/display_emulator.h"
#include "phone/app/status_line.h"
#include "platform/panel_picture.h"
#include "ui/menu/menu_controller.h"
#include "ui/screen/screen.h"

namespace type7402 {

// The telephone's display below the status line: a frame at columns 1 to
// 34 of rows 27 and 30, line 1 on row 28 and line 2 on row 29 from column
// 2, in the model's attributes; I1..I12 from column 36 of row 28 and R, Y1,
// G, Y2 from column 36 of row 29, one space apart, lit in their attribute,
// dark as "·". Everything else of rows 27 to 30 is blank in the panel's
// colours. DrawDisplay draws all of it, DrawDisplayChanges only the cells
// and lamps the changes name.
void DrawDisplay(const DisplayState& display, PanelPicture& picture);
void DrawDisplayChanges(const DisplayState& display, const DisplayChanges& changes,
                        PanelPicture& picture);
// The status line on row 26, across the picture's whole width.
void DrawStatus(std::string_view utf8, PanelPicture& picture);
// "type7402 COM1", and the running operation with its percentage.
std::string PanelTitle(const PortStatus& port, const std::optional<OperationProgress>& progress);

// The chosen port as the panel's every frame compares it.
struct ShownPort {
  std::uint16_t number = 0;
  PortState state = PortState::kNone;
  bool operator==(const ShownPort&) const = default;
};

// What the application knows that the panel shows besides its status line,
// menu, screen and display: asked whenever a frame is due.
class PanelFacts {
 public:
  // The port as the status line shows it.
  virtual PortStatus Port() const = 0;
  // The port the technician chose (0 none yet) and its state, together:
  // the panel asks at every frame, in one call.
  virtual ShownPort ChosenPortState() const = 0;
  // The memory differs from what was last saved, loaded, read or programmed.
  virtual bool Modified() const = 0;
  // The Alternative Texts in memory hold something.
  virtual bool TextsHeld() const = 0;

 protected:
  ~PanelFacts() = default;
};

// The application's panel: its status line, the telephone's display and
// the title, composed from the application's state whenever a frame is due.
class TelephonePanel final : public PanelSource {
 public:
  TelephonePanel(const PanelFacts& givenFacts, StatusLine& givenStatus,
                 const MenuController& givenMenu, const Screen& givenScreen,
                 DisplayEmulator& givenDisplay)
      : facts(givenFacts),
        status(givenStatus),
        menu(givenMenu),
        screen(givenScreen),
        display(givenDisplay) {}
  bool Changed(int rows) override;
  void Compose(PanelPicture& picture, int rows, bool whole) override;

 private:
  // Everything the status line and the title are made of: they are made
  // again only when it moves, not for each byte of the display stream.
  struct StatusFacts {
    std::uint64_t status = 0;  // the status line's generation
    ShownPort port;
    bool modified = false;
    bool textsBlank = false;
    const MenuItem* marked = nullptr;
    bool operator==(const StatusFacts&) const = default;
  };
  StatusFacts Facts();
  // Whether the memory differs from its saved copies, compared again only
  // once the screen or the status has moved (every edit redraws its field,
  // every load, read and program reports on the status line); `textsBlank`
  // is found again with it.
  bool Modified();

  const PanelFacts& facts;
  StatusLine& status;
  const MenuController& menu;
  const Screen& screen;
  DisplayEmulator& display;
  std::optional<StatusFacts> statusComposed;
  std::string statusText;
  int statusWidth = 0;  // the columns statusText was made for
  std::optional<std::pair<std::uint64_t, std::uint64_t>> modifiedAt;
  bool modified = false;
  bool textsBlank = false;
};

}  // namespace type7402
