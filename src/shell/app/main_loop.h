#pragma once

#include "phone/app/service_app.h"

namespace type7402 {

// The interactive part of the run: description files, port, configuration,
// then menu choices until the technician quits. False when the menu or
// edit-field file cannot be used; the app's startFailure then says why.
bool RunMainLoop(ServiceApp& app);

// The port choice box; opens the chosen port.
void SelectComPort(ServiceApp& app);

}  // namespace type7402
