#pragma once
// The elapsed-time record of the current recording, kept by the manager:
// when it started and how long it has been paused.
#include <chrono>
#include <optional>

namespace nemba {

using MonotonicClock = std::chrono::steady_clock;

struct RecordingTiming {
  std::optional<MonotonicClock::time_point> started_at;
  std::optional<MonotonicClock::time_point> paused_at;  // start of the current pause
  MonotonicClock::duration paused_total{};              // finished pauses
};

void timing_started(RecordingTiming& timing, MonotonicClock::time_point now);
// A second pause keeps the first pause's start.
void timing_paused(RecordingTiming& timing, MonotonicClock::time_point now);
void timing_resumed(RecordingTiming& timing, MonotonicClock::time_point now);
// Seconds recorded without pauses (an open pause counts as paused), the
// record left as it is. 0.0 when there was no start.
double active_secs(const RecordingTiming& timing, MonotonicClock::time_point now);
// The same, taking `started_at` and `paused_at`.
double take_active_secs(RecordingTiming& timing, MonotonicClock::time_point now);

}  // namespace nemba
