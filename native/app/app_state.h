#pragma once
// The program's long-lived state, owned by the composition root: the
// encodings made while recording, the recorder that makes them, then the quit
// flag.
#include <atomic>
#include <memory>

#include "result.h"

namespace nemba {

class PreparedOpusFiles;
class RecordingManager;

// True once the tray's quit item asked the shell to exit; nothing clears it.
struct QuitFlag {
  std::atomic<bool> value{false};
};

struct AppState {
  std::shared_ptr<PreparedOpusFiles> prepared_opus;
  std::shared_ptr<RecordingManager> recorder;
  QuitFlag quit;
};

// The recorder, which encodes each recording while it runs into
// `prepared_opus`. Fails with "Failed to spawn audio thread".
Result<void> create_recorder(AppState& state);

}  // namespace nemba
