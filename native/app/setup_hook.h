#pragma once
#include "app/app_state.h"
#include "lib/app_handle.h"

namespace nemba {

// Runs once when the event loop is ready: deep-link schemes, tray, the
// meeting detector (with the recorder's recording flag), then the main
// window's placement. Fails only when the detector cannot be started, which
// stops start-up.
Result<void> setup_hook(AppHandle& app, AppState& state);

}  // namespace nemba
