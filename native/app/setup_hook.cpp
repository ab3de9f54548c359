/*
 * Performs the shell's one-time setup in this order: deep-link registration, whose result is
 * ignored, then the tray, then the meeting detector, then window placement. Only a detector
 * failure returns an error.
 */
#include "app/setup_hook.h"

#include "app/main_window.h"
#include "app/tray.h"
#include "lib/log.h"
#include "meeting_detector/meeting_detector.h"
#include "recording/recording_manager.h"

namespace nemba {

Result<void> setup_hook(AppHandle& app, AppState& state) {
  (void)app.register_deep_link_schemes();
  if (auto tray = build_tray(app, state); !tray) {
    log_failure("[Tray] Failed to build tray icon: {}", tray.error());
  }
  // state.recorder is dereferenced without a check, so a recorder must already have been created.
  auto detector = meeting_detector::spawn(app, state.recorder->recording_flag());
  if (!detector) return fail(detector.error());
  state.meeting_detector = std::move(detector).value();
  place_main_window(app);
  return {};
}

}  // namespace nemba
