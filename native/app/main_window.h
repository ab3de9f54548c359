#pragma once
// The main window's life: placement at start-up, hide on close, reopen.
#include "app/app_state.h"
#include "lib/app_handle.h"

namespace nemba {

inline constexpr const char* main_window_label = "main";
inline constexpr const char* recording_indicator_label = "recording-indicator";

// Show, unminimize and focus "main"; each failure is dropped.
void show_main(AppHandle& app);

// Places "main" at the right edge of the monitor that holds it and prints the
// "[Window]" line. Does nothing without the window or a monitor.
void place_main_window(AppHandle& app);

// Close requests on "main" hide it, unless the program is quitting.
// Returns true when the close must be prevented.
bool handle_main_close_request(AppHandle& app, const AppState& state, const std::string& label);

// A new recording indicator that would cover the controls of the shown main
// window moves beside or below them.
void keep_indicator_clear(AppHandle& app, WindowHandle& indicator);

// The reopen event: bring "main" back only when it reports itself hidden.
void handle_reopen(AppHandle& app);

}  // namespace nemba
