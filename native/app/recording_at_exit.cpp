/*
 * At exit, stops a recording that is still running within a time limit, then tries to swap its WAV
 * for the Opus encoding made while recording. It logs which file was kept. A missing recorder, or
 * one that is not recording, ends the call at once.
 */
#include "app/recording_at_exit.h"

#include "lib/log.h"
#include "lib/path_text.h"
#include "recording/recording_manager.h"
#include "recording_opus/opus_compressor.h"

namespace nemba {

void keep_recording_at_exit(AppState& state, const ExitLimits& limits) {
  if (!state.recorder || !state.recorder->flags().is_recording.load()) return;
  auto stopped = state.recorder->stop_within(limits.stop);
  if (!stopped) {
    log_failure("[Recording] not stopped at exit: {}; its file stays as it was written", stopped.error());
    return;
  }
  std::filesystem::path kept = stopped.value().file_path;
  // With no encoding store, the stopped WAV is kept as it is.
  if (state.prepared_opus) {
    auto placed = place_prepared_opus(kept, *state.prepared_opus, limits.encoding);
    if (placed) {
      kept = placed.value().ogg_path;
    } else {
      log_progress("[Recording] {} stays as WAV: {}", quoted_path(kept), placed.error());
    }
  }
  log_progress("[Recording] kept at exit for the next start: {}", quoted_path(kept));
}

}  // namespace nemba
