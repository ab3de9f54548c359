#pragma once
// A recording that still runs when the program ends is kept: it is stopped
// as "stop_recording" stops it, and its file stays for the next start's
// clean-up, which offers it for upload. Every wait is bounded, so that
// quitting stays quick.
#include <chrono>

#include "app/app_state.h"

namespace nemba {

struct ExitLimits {
  std::chrono::milliseconds stop{1500};     // for the audio thread's answer
  std::chrono::milliseconds encoding{500};  // for the encoding made while recording
};

// The encoding made while recording takes the WAV's place, as the compressor
// would put it, when it is ready in time and is of the file the stop left;
// otherwise the WAV stays. A stop that does not answer in time leaves the
// file as the recorder last wrote it.
void keep_recording_at_exit(AppState& state, const ExitLimits& limits = {});

}  // namespace nemba
