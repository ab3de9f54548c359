#pragma once
// What every system-audio capturer has whichever build runs it: the frame
// callback, the diagnostics counters, the start-failure texts and the
// mixdown of one buffer to mono.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "nemba_capture.h"

namespace nemba::platform {

// The steps of a start, named as the diagnostics text names them:
// tap = reaching the sound server, output device = the default sink and its
// monitor, aggregate = creating the record stream, io proc = connecting it
// to the monitor, start = the stream running.
enum class StartStep { tap, output_device, aggregate, io_proc, start };

class SysaudioCore {
 public:
  void set_callback(nemba_frame_callback callback, void* user_data);

  // Records a failed step (diagnostics error and the system-log line).
  void fail(StartStep step, int status);
  // Records a succeeded step.
  void succeed(StartStep step);
  // The rate resolved at start; 0 falls back to 48000. Logs the resolution.
  void resolve_rate(uint32_t rate);
  void log_started();
  // A rate the stream now reports; logs and stores a change.
  void refresh_rate(uint32_t rate);

  // One buffer of interleaved float frames from the stream: counts it, logs
  // the first one, mixes it down and calls the callback. `refresh` gives the
  // stream's current rate, read for the first buffer.
  template <class RefreshRate>
  void handle_input(const float* interleaved, std::size_t samples, uint32_t channels, RefreshRate refresh) {
    if (!count_and_check(interleaved, samples, channels)) return;
    if (!logged_first_buffer_) {
      logged_first_buffer_ = true;
      refresh_rate(refresh());
      log_first_buffer(samples / std::max<uint32_t>(channels, 1), channels);
    }
    deliver(interleaved, samples / std::max<uint32_t>(channels, 1), channels);
  }

  std::string diagnostics() const;
  uint32_t sample_rate() const { return sample_rate_.load(std::memory_order_relaxed); }

 private:
  bool count_and_check(const float* interleaved, std::size_t samples, uint32_t channels);
  void log_first_buffer(std::size_t frames, uint32_t channels);
  void deliver(const float* interleaved, std::size_t frames, uint32_t channels);

  mutable std::mutex callback_mutex_;
  nemba_frame_callback callback_ = nullptr;
  void* user_data_ = nullptr;

  bool logged_first_buffer_ = false;  // touched only by the stream's thread
  std::atomic<bool> tap_created_{false}, aggregate_created_{false}, io_proc_created_{false}, started_{false};
  std::atomic<int32_t> tap_status_{0}, aggregate_status_{0}, io_proc_status_{0}, start_status_{0};
  std::atomic<uint64_t> callbacks_{0}, frames_{0};
  std::atomic<uint32_t> first_buffers_{0}, first_channels_{0};
  std::atomic<uint32_t> sample_rate_{48000};
  mutable std::mutex error_mutex_;
  std::optional<std::string> error_;
};

// Copies `text` into a C buffer, cut to size and always terminated; nothing
// for a null buffer or size 0.
void copy_to_buffer(const std::string& text, char* buffer, std::size_t size);

}  // namespace nemba::platform
