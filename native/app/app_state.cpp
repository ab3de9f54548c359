/*
 * Creates the recorder around a freshly made, shared store of encodings made while recording, and
 * stores both in the state; a failure passes the recorder's error up.
 */
#include "app/app_state.h"

#include "recording/recording_manager.h"
#include "recording_opus/prepared_opus_files.h"

namespace nemba {

Result<void> create_recorder(AppState& state) {
  state.prepared_opus = std::make_shared<PreparedOpusFiles>();
  auto recorder = RecordingManager::create(state.prepared_opus);
  if (!recorder) return Error{recorder.error()};
  state.recorder = recorder.value();
  return {};
}

}  // namespace nemba
