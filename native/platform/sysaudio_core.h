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
#include <string_view>

#include "platform/nemba_capture.h"

namespace nemba::platform {

// The steps of a start, named as the diagnostics text names them: reaching
// the sound server, finding the default output's monitor source, creating
// the record stream, connecting it to the monitor, the stream running.
enum class StartStep { server, monitor, stream, connect, running };

class SysaudioCore {
 public:
  void set_callback(nemba_frame_callback callback, void* user_data);

  // Records a failed step (diagnostics error and the system-log line);
  // `reason` is the sound server's text for `status`, when there is one.
  void fail(StartStep step, int status, std::string_view reason = {});
  // Records a succeeded step.
  void succeed(StartStep step);
  // The monitor source recorded now (at start, and after the default output changed).
  void set_monitor(std::string name);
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
  std::atomic<bool> server_reached_{false}, monitor_found_{false}, stream_created_{false},
      stream_connected_{false}, running_{false};
  std::atomic<int32_t> server_status_{0}, stream_status_{0}, connect_status_{0}, running_status_{0};
  std::atomic<uint64_t> callbacks_{0}, frames_{0};
  std::atomic<uint32_t> first_channels_{0};
  std::atomic<uint32_t> sample_rate_{48000};
  mutable std::mutex text_mutex_;
  std::optional<std::string> error_;
  std::string monitor_;
};

// Copies `text` into a C buffer, cut to size and always terminated; nothing
// for a null buffer or size 0.
void copy_to_buffer(const std::string& text, char* buffer, std::size_t size);

}  // namespace nemba::platform
