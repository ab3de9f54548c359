#pragma once
#include <atomic>
#include <memory>

#include "app_handle.h"
#include "app_state.h"

namespace nemba {

// Runs once when the event loop is ready: deep-link schemes, tray, meeting
// detector, then the main window's placement.
void setup_hook(AppHandle& app, AppState& state, std::shared_ptr<const std::atomic<bool>> recording_flag);

}  // namespace nemba
