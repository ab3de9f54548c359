#include "recording/recording_timing.h"

namespace nemba {

void timing_started(RecordingTiming& timing, MonotonicClock::time_point now) {
  timing.started_at = now;
  timing.paused_at.reset();
  timing.paused_total = MonotonicClock::duration::zero();
}

void timing_paused(RecordingTiming& timing, MonotonicClock::time_point now) {
  if (!timing.paused_at) timing.paused_at = now;
}

void timing_resumed(RecordingTiming& timing, MonotonicClock::time_point now) {
  if (timing.paused_at) {
    timing.paused_total += now - *timing.paused_at;
    timing.paused_at.reset();
  }
}

double take_active_secs(RecordingTiming& timing, MonotonicClock::time_point now) {
  auto paused = timing.paused_total;
  if (timing.paused_at) {
    paused += now - *timing.paused_at;
    timing.paused_at.reset();
  }
  auto started = timing.started_at;
  timing.started_at.reset();
  if (!started) return 0.0;
  auto elapsed = now - *started;
  if (paused > elapsed) return 0.0;
  return std::chrono::duration<double>(elapsed - paused).count();
}

}  // namespace nemba
