#pragma once
// The main window's life: placement at start-up, hide on close, reopen.
#include "app/app_state.h"
#include "lib/app_handle.h"

namespace nemba {

inline constexpr const char* kMainWindowLabel = "main";

// Show, unminimize and focus "main"; each failure is dropped.
void show_main(AppHandle& app);

// Places "main" at the right edge of the monitor that holds it and prints the
// "[Window]" line. Does nothing without the window or a monitor.
void place_main_window(AppHandle& app);

// Close requests on "main" hide it, unless the program is quitting.
// Returns true when the close must be prevented.
bool handle_main_close_request(AppHandle& app, const AppState& state, const std::string& label);

// The reopen event: bring "main" back only when it reports itself hidden.
void handle_reopen(AppHandle& app);

}  // namespace nemba
