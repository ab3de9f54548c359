#pragma once
// The tray icon and its four-item menu.
#include <string>

#include "app/app_state.h"
#include "lib/app_handle.h"

namespace nemba {

Result<void> build_tray(AppHandle& app, AppState& state);

void handle_tray_menu_event(AppHandle& app, AppState& state, const std::string& item_id);

// What "Quit Nemba" does: the quit flag set, then the exit asked for. The
// session's end signals quit the same way.
void quit_program(AppHandle& app, AppState& state);

}  // namespace nemba
