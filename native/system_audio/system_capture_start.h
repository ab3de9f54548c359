#pragma once
// The per-recording start of system audio, on its own short-lived thread: it
// starts a capture while the microphone already records, and hands it to the
// recording's mixer only if that same recording is still the current one.
#include <atomic>
#include <cstdint>
#include <memory>

#include "system_audio_capture.h"

namespace nemba {

struct SystemCaptureRequest {
  std::shared_ptr<const std::atomic<bool>> is_recording;
  std::shared_ptr<const std::atomic<std::uint64_t>> generation;  // the recording generation
  std::shared_ptr<CaptureSlot> slot;
  std::uint64_t own_generation = 0;
};

// The body of the start thread.
void start_system_capture(const SystemCaptureRequest& request);

// Starts the thread "nemba-sysaudio-start" running start_system_capture and
// leaves it to itself. False when the thread could not be created.
bool spawn_system_capture_start(SystemCaptureRequest request);

}  // namespace nemba
