#include "setup_hook.h"

#include "log.h"
#include "main_window.h"
#include "tray.h"

namespace nemba {

void setup_hook(AppHandle& app, AppState& state) {
  (void)app.register_deep_link_schemes();
  if (auto tray = build_tray(app, state); !tray) {
    log_failure("[Tray] Failed to build tray icon: {}", tray.error());
  }
  place_main_window(app);
}

}  // namespace nemba
