#pragma once
// The program's long-lived state, owned by the composition root: the
// encodings made while recording, the recorder that makes them, the quit
// flag and the updater; and the meeting detector's thread, which the setup
// hook starts.
#include <atomic>
#include <memory>
#include <thread>

#include "lib/result.h"

namespace nemba {

class PreparedOpusFiles;
class RecordingManager;
namespace updater {
class Updater;
}

// True once the tray's quit item asked the shell to exit; nothing clears it.
struct QuitFlag {
  std::atomic<bool> value{false};
};

struct AppState {
  std::shared_ptr<PreparedOpusFiles> prepared_opus;
  std::shared_ptr<RecordingManager> recorder;
  QuitFlag quit;
  std::shared_ptr<updater::Updater> updater;
  // Stopped and joined when reset or when the state goes; it emits through
  // the application handle, so it must stop while the shell still stands.
  std::jthread meeting_detector;
};

// The recorder, which encodes each recording while it runs into
// `prepared_opus`. Fails with "Failed to spawn audio thread".
Result<void> create_recorder(AppState& state);

}  // namespace nemba
