#include "platform/panel_picture.h"

namespace type7402 {
namespace {

PanelSource* panelSource = nullptr;

}  // namespace

void SetPanelSource(PanelSource* source) { panelSource = source; }

PanelSource* CurrentPanelSource() { return panelSource; }

}  // namespace type7402
