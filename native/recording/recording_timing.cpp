/*
 * Keeps the elapsed-time record with plain steady-clock arithmetic: finished pauses add into
 * paused_total, an open pause counts up to `now`, and active time is the span since the start
 * minus both.
 */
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

double active_secs(const RecordingTiming& timing, MonotonicClock::time_point now) {
  if (!timing.started_at) return 0.0;
  auto paused = timing.paused_total;
  if (timing.paused_at) paused += now - *timing.paused_at;
  auto elapsed = now - *timing.started_at;
  // Returns 0.0 instead of a negative value when the paused time exceeds the span since the start.
  if (paused > elapsed) return 0.0;
  return std::chrono::duration<double>(elapsed - paused).count();
}

double take_active_secs(RecordingTiming& timing, MonotonicClock::time_point now) {
  double secs = active_secs(timing, now);
  timing.paused_at.reset();
  timing.started_at.reset();
  return secs;
}

}  // namespace nemba
