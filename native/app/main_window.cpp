#include "app/main_window.h"

#include "lib/log.h"
#include "lib/window_placement.h"

namespace nemba {

void show_main(AppHandle& app) {
  auto window = app.window(kMainWindowLabel);
  if (!window) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

void place_main_window(AppHandle& app) {
  auto window = app.window(kMainWindowLabel);
  if (!window) return;
  (void)window->set_title_bar_overlay();
  auto monitor = window->current_monitor();
  if (!monitor || !monitor.value()) return;
  const MonitorInfo& m = *monitor.value();
  MainWindowPlacement placement = place_main_window(m.width, m.height, m.scale_factor);
  (void)window->set_position_physical(placement.physical_x, placement.physical_y);
  (void)window->set_size_physical(placement.physical_width, placement.physical_height);
  log_progress_line(window_placement_line(placement));
}

bool handle_main_close_request(AppHandle& app, const AppState& state, const std::string& label) {
  if (label != kMainWindowLabel) return false;
  if (state.quit.value.load()) return false;
  auto window = app.window(kMainWindowLabel);
  if (window) (void)window->hide();
  return true;
}

void handle_reopen(AppHandle& app) {
  auto window = app.window(kMainWindowLabel);
  if (!window) return;
  auto visible = window->is_visible();
  if (visible.ok() && !visible.value()) show_main(app);
}

}  // namespace nemba
