/*
 * Stores and returns the panel source pointer through PlatformPanelSource, without taking
 * ownership.
 */
#include "platform/panel_picture.h"

#include "platform/services.h"

namespace type7402 {
void SetPanelSource(PanelSource* source) { PlatformPanelSource() = source; }

PanelSource* CurrentPanelSource() { return PlatformPanelSource(); }

}  // namespace type7402
