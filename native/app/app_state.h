#pragma once
// The program's long-lived state, owned by the composition root: the
// recorder, then the quit flag; and the meeting detector's thread, which the
// setup hook starts.
#include <atomic>
#include <memory>
#include <thread>

namespace nemba {

class RecordingManager;

// True once the tray's quit item asked the shell to exit; nothing clears it.
struct QuitFlag {
  std::atomic<bool> value{false};
};

struct AppState {
  std::shared_ptr<RecordingManager> recorder;
  QuitFlag quit;
  // Stopped and joined when reset or when the state goes; it emits through
  // the application handle, so it must stop while the shell still stands.
  std::jthread meeting_detector;
};

}  // namespace nemba
