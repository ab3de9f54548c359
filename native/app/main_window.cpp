/*
 * Manages the main window through the application handle. Each function looks up "main" and
 * returns quietly if the window is missing. Window calls that fail are ignored. Placement and
 * keeping the indicator clear both convert logical sizes to physical pixels with the monitor's
 * scale factor. The close and reopen handlers read the shared quit flag and the window's reported
 * visibility.
 */
#include "app/main_window.h"

#include "lib/log.h"
#include "lib/window_placement.h"

namespace nemba {

void show_main(AppHandle& app) {
  auto window = app.window(main_window_label);
  if (!window) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus();
}

void place_main_window(AppHandle& app) {
  auto window = app.window(main_window_label);
  if (!window) return;
  (void)window->set_title_bar_overlay();
  auto monitor = window->current_monitor();
  // The monitor lookup can succeed yet find no monitor, so both the result and its contents are
  // checked.
  if (!monitor || !monitor.value()) return;
  const MonitorInfo& m = *monitor.value();
  MainWindowPlacement placement = place_main_window(m.width, m.height, m.scale_factor);
  (void)window->set_position_physical(placement.physical_x, placement.physical_y);
  (void)window->set_size_physical(placement.physical_width, placement.physical_height);
  log_progress_line(window_placement_line(placement));
}

namespace {
// The page's top bar (web/app's TopBar): 52 high under the window's own title
// bar, with the menu button (12 in, 32 wide) at its left, the recording button
// at its right and nothing between them.
constexpr std::int32_t top_bar_height = 52;
constexpr std::int32_t menu_button_end = 44;
constexpr std::int32_t indicator_height = 44;
constexpr std::int32_t indicator_gap = 8;
}  // namespace

void keep_indicator_clear(AppHandle& app, WindowHandle& indicator) {
  auto main = app.window(main_window_label);
  if (!main) return;
  auto visible = main->is_visible();
  if (!visible || !visible.value()) return;
  auto main_area = main->area();
  auto indicator_area = indicator.area();
  auto monitor = main->current_monitor();
  if (!main_area || !indicator_area || !monitor || !monitor.value()) return;
  const double scale = monitor.value()->scale_factor;
  // Logical layout sizes become physical pixels and saturate rather than overflow. At scale 2 the
  // 52-high top bar becomes 104.
  auto scaled = [scale](std::int32_t logical) { return saturating_i32(logical * scale); };
  const Rect& frame = main_area.value().frame;
  const std::int32_t top_bar_y = main_area.value().content_y;
  // The protected area spans the window's full frame width, from the frame's top down to the
  // bottom of the page's top bar. This covers the title bar and the top bar together.
  Rect controls{frame.x, frame.y, frame.width, top_bar_y - frame.y + scaled(top_bar_height)};
  // The free spot lies right of the menu button plus a gap, 44 + 8 = 52 logical, and is centred
  // vertically in the top bar, (52 − 44) / 2 = 4 logical below the content top.
  std::pair free_spot{frame.x + scaled(menu_button_end + indicator_gap),
                      top_bar_y + scaled((top_bar_height - indicator_height) / 2)};
  const Rect& at = indicator_area.value().frame;
  auto [x, y] = indicator_clear_of(at, controls, free_spot, monitor.value()->x, scaled(indicator_gap));
  // The indicator moves only when indicator_clear_of returned a different position.
  if (x != at.x || y != at.y) (void)indicator.set_position_physical(x, y);
}

bool handle_main_close_request(AppHandle& app, const AppState& state, const std::string& label) {
  if (label != main_window_label) return false;
  // Once quitting, the close goes through, so the shell can close the window.
  if (state.quit.value.load()) return false;
  auto window = app.window(main_window_label);
  if (window) (void)window->hide();
  return true;
}

void handle_reopen(AppHandle& app) {
  auto window = app.window(main_window_label);
  if (!window) return;
  auto visible = window->is_visible();
  // A failed visibility query leaves the window alone. Only a window that reports itself hidden is
  // shown.
  if (visible.ok() && !visible.value()) show_main(app);
}

}  // namespace nemba
