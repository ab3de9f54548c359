/*
 * Builds the tray's menu description and routes its clicks. build_tray copies the three icon
 * images into a TrayMenu, lists the items and gives the shell a callback that forwards each
 * clicked id to handle_tray_menu_event; quit_program sets the quit flag before asking the shell to
 * exit.
 */
#include "app/tray.h"

#include "app/main_window.h"
#include "config/app_context.h"
#include "lib/event_names.h"

namespace nemba {

Result<void> build_tray(AppHandle& app, AppState& state) {
  auto symbolic = config::tray_icon_symbolic_svg();
  auto colour = config::tray_icon_colour_svg();
  auto png = config::tray_icon_png();
  TrayMenu menu;
  menu.id = "nemba-tray";
  menu.symbolic_svg.assign(symbolic.begin(), symbolic.end());
  menu.colour_svg.assign(colour.begin(), colour.end());
  menu.png.assign(png.begin(), png.end());
  menu.menu_on_left_click = true;
  menu.items = {
      {"tray_open", "Open Nemba"},         {"tray_quick", "Start Quick Note"},
      {"tray_settings", "Settings\u2026"}, {"", ""},
      {"tray_quit", "Quit Nemba"},
  };
  // The callback keeps references to app and state, so both must outlive the tray.
  menu.on_menu_event = [&app, &state](const std::string& id) { handle_tray_menu_event(app, state, id); };
  return app.build_tray(std::move(menu));
}

// The separator's empty id and any unknown id match no branch and do nothing.
void handle_tray_menu_event(AppHandle& app, AppState& state, const std::string& item_id) {
  if (item_id == "tray_open") {
    show_main(app);
  } else if (item_id == "tray_quick") {
    show_main(app);
    app.emit(events::tray_quick_note, nullptr);
  } else if (item_id == "tray_settings") {
    show_main(app);
    app.emit(events::tray_settings, nullptr);
  } else if (item_id == "tray_quit") {
    quit_program(app, state);
  }
}

void quit_program(AppHandle& app, AppState& state) {
  // Set before exit so handlers run while the loop winds down see it; the main window's close
  // request then passes on instead of hiding.
  state.quit.value.store(true, std::memory_order_seq_cst);
  app.exit(0);
}

}  // namespace nemba
