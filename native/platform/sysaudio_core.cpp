/*
 * Shared system-audio core. It records each start step's outcome and failure text for the
 * diagnostics line and the system log, keeps the current sample rate, and turns each buffer into
 * mono frames for the registered callback. Start code calls fail or succeed for each step, then
 * resolve_rate and log_started. The stream thread calls handle_input, which runs count_and_check,
 * log_first_buffer once, then deliver. Counters and flags are atomics that diagnostics reads from
 * any thread, while the callback pair and the error and monitor texts sit under their own mutexes.
 */
#include "platform/sysaudio_core.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "platform/server_access.h"

namespace nemba::platform {
namespace {
constexpr std::size_t kStackFrames = 4096;
constexpr uint32_t kFallbackRate = 48000;
}  // namespace

void SysaudioCore::set_callback(nemba_frame_callback callback, void* user_data) {
  std::lock_guard lock(callback_mutex_);
  callback_ = callback;
  user_data_ = user_data;
}

void SysaudioCore::fail(StartStep step, int status, std::string_view reason) {
  // Example: status 5 with no reason gives "error 5"; with a reason it gives "<reason> (error 5)".
  std::string detail =
      reason.empty() ? fmt::format("error {}", status) : fmt::format("{} (error {})", reason, status);
  std::string error;
  switch (step) {
    case StartStep::server:
      server_status_ = status;
      error = fmt::format("cannot reach the sound server: {}", detail);
      break;
    case StartStep::monitor:
      // The monitor step stores no status and uses no detail.
      error = "no default output with a monitor source";
      break;
    case StartStep::stream:
      stream_status_ = status;
      error = fmt::format("cannot create the record stream: {}", detail);
      break;
    case StartStep::connect:
      connect_status_ = status;
      error = fmt::format("cannot connect the record stream to the monitor: {}", detail);
      break;
    case StartStep::running:
      running_status_ = status;
      error = fmt::format("the record stream did not start: {}", detail);
      break;
  }
  {
    std::lock_guard lock(text_mutex_);
    // A later failure replaces the stored text.
    error_ = error;
  }
  platform_log("[Nemba] system audio: " + error);
}

// A success resets the step's status to 0, so a code from an earlier failed start no longer shows.
// This class never clears the flags.
void SysaudioCore::succeed(StartStep step) {
  switch (step) {
    case StartStep::server:
      server_status_ = 0;
      server_reached_ = true;
      break;
    case StartStep::monitor:
      monitor_found_ = true;
      break;
    case StartStep::stream:
      stream_status_ = 0;
      stream_created_ = true;
      break;
    case StartStep::connect:
      connect_status_ = 0;
      stream_connected_ = true;
      break;
    case StartStep::running:
      running_status_ = 0;
      running_ = true;
      break;
  }
}

void SysaudioCore::set_monitor(std::string name) {
  std::lock_guard lock(text_mutex_);
  monitor_ = std::move(name);
}

void SysaudioCore::resolve_rate(uint32_t rate) {
  // Example: resolve_rate(0) stores and logs 48000.
  sample_rate_ = rate != 0 ? rate : kFallbackRate;
  platform_log(fmt::format("[Nemba] system-audio stream rate resolved to {} Hz", sample_rate_.load()));
}

void SysaudioCore::log_started() {
  std::string monitor;
  {
    std::lock_guard lock(text_mutex_);
    monitor = monitor_;
  }
  platform_log(
      fmt::format("[Nemba] system-audio stream started on {} ({} Hz)", monitor, sample_rate_.load()));
}

void SysaudioCore::refresh_rate(uint32_t rate) {
  uint32_t old = sample_rate_.load(std::memory_order_relaxed);
  // A rate of 0 or an unchanged rate is neither logged nor stored.
  if (rate == 0 || rate == old) return;
  platform_log(fmt::format("[Nemba] system-audio rate changed {} → {} Hz", old, rate));
  sample_rate_.store(rate, std::memory_order_relaxed);
}

bool SysaudioCore::count_and_check(const float* interleaved, std::size_t samples, uint32_t channels) {
  // callbacks counts every call, even one then dropped for lacking a callback, data, or a whole
  // frame; frames counts only accepted buffers.
  callbacks_.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard lock(callback_mutex_);
    if (callback_ == nullptr) return false;
  }
  if (interleaved == nullptr) return false;
  // Channels 0 counts as 1. Example: 5 samples at 2 channels give 2 frames, and the leftover
  // sample is not counted.
  std::size_t frames = samples / std::max<uint32_t>(channels, 1);
  if (frames == 0) return false;
  frames_.fetch_add(frames, std::memory_order_relaxed);
  return true;
}

void SysaudioCore::log_first_buffer(std::size_t frames, uint32_t channels) {
  // Kept at 1 or more for the diagnostics channels field.
  first_channels_ = std::max<uint32_t>(channels, 1);
  platform_log(fmt::format("[Nemba] system-audio first buffer: channels={} frames={} rate={}",
                           first_channels_.load(), frames, sample_rate_.load()));
}

void SysaudioCore::deliver(const float* interleaved, std::size_t frames, uint32_t channels) {
  // Up to 4096 mono frames use the stack; a larger buffer uses the heap vector.
  float stack_buffer[kStackFrames];
  std::vector<float> heap_buffer;
  float* mono = stack_buffer;
  if (frames > kStackFrames) {
    heap_buffer.resize(frames);
    mono = heap_buffer.data();
  }
  if (channels > 1) {
    // Each frame is the average of its channels. Example: {0.2, 0.6} gives 0.4.
    for (std::size_t frame = 0; frame < frames; ++frame) {
      const float* first = interleaved + frame * channels;
      float sum = 0.0f;
      for (uint32_t c = 0; c < channels; ++c) sum += first[c];
      mono[frame] = sum / static_cast<float>(channels);
    }
  } else {
    // With one channel, or 0 taken as one, the samples are already mono.
    std::memcpy(mono, interleaved, frames * sizeof(float));
  }
  nemba_frame_callback callback;
  void* user_data;
  {
    // The pair is copied under the lock and the callback is called outside it, so a callback that
    // calls set_callback does not lock the non-recursive mutex twice.
    std::lock_guard lock(callback_mutex_);
    callback = callback_;
    user_data = user_data_;
  }
  if (callback != nullptr) callback(user_data, mono, frames, sample_rate_.load(std::memory_order_relaxed));
}

std::string SysaudioCore::diagnostics() const {
  std::string error;
  std::string monitor;
  {
    std::lock_guard lock(text_mutex_);
    // An unset error or an empty monitor shows as "(none)".
    error = error_.value_or("(none)");
    monitor = monitor_.empty() ? "(none)" : monitor_;
  }
  auto flag = [](const std::atomic<bool>& value) { return value.load() ? 1 : 0; };
  return fmt::format(
      "server={}({}) monitor={} stream={}({}) connect={}({}) running={}({}) callbacks={} frames={} "
      "channels={} rate={} source={} err={}",
      flag(server_reached_), server_status_.load(), flag(monitor_found_), flag(stream_created_),
      stream_status_.load(), flag(stream_connected_), connect_status_.load(), flag(running_),
      running_status_.load(), callbacks_.load(), frames_.load(), first_channels_.load(), sample_rate_.load(),
      monitor, error);
}

void copy_to_buffer(const std::string& text, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  // Example: "abcdef" into size 4 gives "abc" plus the terminator.
  std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace nemba::platform
