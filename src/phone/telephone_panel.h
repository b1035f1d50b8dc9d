#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "link/display_emulator.h"
#include "phone/status_line.h"
#include "platform/panel_picture.h"

namespace type7402 {

class ServiceApp;

// The telephone's display below the status line: a frame at columns 1 to
// 34 of rows 27 and 30, line 1 on row 28 and line 2 on row 29 from column
// 2, in the model's attributes; the sixteen indicators from column 36 of
// row 28 (I1..I12, R, Y1, G, Y2, one space apart, those that do not fit
// going on in row 29), lit in their attribute, dark as "·".
void DrawDisplay(const DisplayState& display, PanelPicture& picture);
// The status line on row 26.
void DrawStatus(std::string_view utf8, PanelPicture& picture);
// "type7402 COM1", and the running operation with its percentage.
std::string PanelTitle(const PortStatus& port, const std::optional<OperationProgress>& progress);

// The application's panel: its status line, the telephone's display and
// the title, composed from the application's state whenever a frame is due.
class TelephonePanel final : public PanelSource {
 public:
  explicit TelephonePanel(ServiceApp& givenApp) : app(givenApp) {}
  std::uint64_t Generation() override;
  void Compose(PanelPicture& picture, int rows) override;

 private:
  // Everything the status line and the title are made of, folded: they are
  // made again only when it moves, not for each byte of the display stream.
  std::uint64_t StatusGeneration() const;

  ServiceApp& app;
  std::uint64_t statusGeneration = 0;  // as Generation last found it
  std::optional<std::uint64_t> statusComposed;
  PanelPicture status;  // its first row and its title
};

}  // namespace type7402
