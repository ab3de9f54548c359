#include "app_state.h"

#include "prepared_opus_files.h"
#include "recording_manager.h"

namespace nemba {

Result<void> create_recorder(AppState& state) {
  state.prepared_opus = std::make_shared<PreparedOpusFiles>();
  auto recorder = RecordingManager::create(state.prepared_opus);
  if (!recorder) return Error{recorder.error()};
  state.recorder = recorder.value();
  return {};
}

}  // namespace nemba
