#pragma once
// The program's long-lived state, owned by the composition root: the
// recorder, the quit flag and the updater.
#include <atomic>
#include <memory>

namespace nemba {

class RecordingManager;
namespace updater {
class Updater;
}

// True once the tray's quit item asked the shell to exit; nothing clears it.
struct QuitFlag {
  std::atomic<bool> value{false};
};

struct AppState {
  std::shared_ptr<RecordingManager> recorder;
  QuitFlag quit;
  std::shared_ptr<updater::Updater> updater;
};

}  // namespace nemba
