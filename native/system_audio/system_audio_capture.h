#pragma once
// One native system-audio capturer and the bounded buffer (`Sink`) that its
// frame callback fills: the newest 96000 mono samples.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/nemba_capture.h"

namespace nemba {

inline constexpr std::size_t kSinkCapacity = 96000;

struct Sink {
  std::mutex mutex;
  std::vector<float> samples;     // never more than kSinkCapacity, the newest ones
  std::uint32_t sample_rate = 0;  // of the latest frame callback; kept across drains
};

// Appends one native frame callback's samples, keeping only the newest
// kSinkCapacity. Allocates nothing once the sink holds its full capacity.
void sink_append(Sink& sink, const float* samples, std::size_t frames, std::uint32_t sample_rate);

class SystemAudioCapture {
 public:
  // None when the platform has no system-audio capturer. Not started yet.
  static std::unique_ptr<SystemAudioCapture> create();
  ~SystemAudioCapture();
  SystemAudioCapture(const SystemAudioCapture&) = delete;
  SystemAudioCapture& operator=(const SystemAudioCapture&) = delete;

  // Blocks until the capture runs or has failed.
  bool start();
  // Stops a started capture and empties the sink (its rate stays).
  void stop();
  bool is_started() const { return is_started_; }

  // Moves every sample collected so far into `batch` (whose old contents are
  // dropped, its storage handed to the sink for reuse) and answers the rate
  // of the latest frame callback (0 before the first).
  std::uint32_t drain_into(std::vector<float>& batch);

  std::string diagnostics() const;

 private:
  SystemAudioCapture(nemba_sysaudio_capturer* handle, std::shared_ptr<Sink> sink);

  std::shared_ptr<Sink> sink_;
  // The callback's user data: a second handle to the sink that outlives the
  // native capturer.
  std::unique_ptr<std::shared_ptr<Sink>> callback_context_;
  nemba_sysaudio_capturer* handle_;
  bool is_started_ = false;
};

// A recording's hand-over point for its capture: empty until the start
// thread publishes a running capture; emptied at Stop and Discard.
struct CaptureSlot {
  std::mutex mutex;
  std::unique_ptr<SystemAudioCapture> capture;
};

// Stops and destroys the capture in the slot, if any.
void teardown_capture_slot(CaptureSlot& slot);

// The built-in microphone's name, or none.
std::optional<std::string> builtin_input_device_name();

// Starting a throw-away capture is what asks for the system-audio permission.
bool request_system_audio_permission();

}  // namespace nemba
