#pragma once
// The meeting detector's verdict, one tick at a time: the process scans and
// the microphone reading become "in a meeting" or not, with a debounce, the
// rule that dictation tools are no meeting, and a freeze while the program
// records and for 8 seconds after. Each change of the verdict is announced;
// during a recording, so is the end of a call whose processes disappear.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "meeting_detector/detector_inputs.h"

namespace nemba::meeting_detector {

inline constexpr std::chrono::seconds kPollInterval{5};
inline constexpr std::chrono::seconds kCooldown{8};

class DetectorCore {
 public:
  struct Inputs {
    ProcessList& processes;
    MicrophoneProbe& microphone;
    Clock& clock;
    const std::atomic<bool>& recording;  // the recorder's flag, true also while paused
  };

  DetectorCore(Inputs inputs, DetectorOutput& output, bool trace);

  // The line before the first tick, with a probe made only for it.
  void announce_start();
  // One reading of everything, the verdict, and what it announces.
  void tick();

 private:
  struct Evidence;
  void debounce(bool reading);
  void track_call_evidence(const Evidence& evidence);
  void announce_change(const Evidence& evidence, bool in_meeting);

  Inputs in_;
  DetectorOutput& out_;
  const bool trace_;

  bool prev_ = false;
  bool first_ = true;
  std::optional<bool> pending_;
  std::uint32_t pending_count_ = 0;
  bool stable_mic_ = false;
  bool idle_confirmed_ = false;  // the microphone was seen idle; cleared when a recording ends
  std::optional<std::chrono::steady_clock::time_point> cooldown_until_;
  bool was_recording_ = false;
  bool call_seen_ = false;     // during a recording: call evidence was present on some tick
  bool call_missing_ = false;  // ... and absent on the last tick after that
};

// "NEMBA_DETECTOR_TRACE": on for "1", or "true" in any ASCII case.
bool trace_setting(const char* value);

}  // namespace nemba::meeting_detector
