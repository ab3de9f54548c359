#pragma once
// The per-recording start of system audio, on its own short-lived thread: it
// starts a capture while the microphone already records, and hands it to the
// recording's mixer only if that same recording is still the current one.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "system_audio/system_audio_capture.h"

namespace nemba {

struct SystemCaptureRequest {
  std::shared_ptr<const std::atomic<bool>> is_recording;
  std::shared_ptr<const std::atomic<std::uint64_t>> generation;  // the recording generation
  std::shared_ptr<CaptureSlot> slot;
  std::uint64_t own_generation = 0;
};

// The body of the start thread.
void start_system_capture(const SystemCaptureRequest& request);

// The start threads of one recorder. A recording's start never waits for an
// earlier start thread; they are joined once they have ended, and all of them
// when this goes (each is bounded by the sound server's time-outs).
class SystemCaptureStarts {
 public:
  SystemCaptureStarts() = default;
  ~SystemCaptureStarts();
  SystemCaptureStarts(const SystemCaptureStarts&) = delete;
  SystemCaptureStarts& operator=(const SystemCaptureStarts&) = delete;

  // Starts the thread "nemba-sysaudio-start" running start_system_capture.
  // False when the thread could not be created.
  bool spawn(SystemCaptureRequest request);

 private:
  struct Start {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  void join_ended();
  std::vector<Start> starts_;
};

}  // namespace nemba
