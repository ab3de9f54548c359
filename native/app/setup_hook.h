#pragma once
#include "app_handle.h"
#include "app_state.h"

namespace nemba {

// Runs once when the event loop is ready: deep-link schemes, tray, then the
// main window's placement.
void setup_hook(AppHandle& app, AppState& state);

}  // namespace nemba
