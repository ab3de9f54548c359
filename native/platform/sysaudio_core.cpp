#include "sysaudio_core.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "server_access.h"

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

void SysaudioCore::fail(StartStep step, int status) {
  std::string error;
  std::string line;
  switch (step) {
    case StartStep::tap:
      tap_status_ = status;
      error = fmt::format("CreateProcessTap {}", status);
      line = fmt::format("[Nemba] AudioHardwareCreateProcessTap failed: {}", status);
      break;
    case StartStep::output_device:
      error = "no output device";
      line = "[Nemba] could not resolve an output device UID for the aggregate";
      break;
    case StartStep::aggregate:
      aggregate_status_ = status;
      error = fmt::format("CreateAggregate {}", status);
      line = fmt::format("[Nemba] AudioHardwareCreateAggregateDevice failed: {}", status);
      break;
    case StartStep::io_proc:
      io_proc_status_ = status;
      error = fmt::format("CreateIOProc {}", status);
      line = fmt::format("[Nemba] AudioDeviceCreateIOProcIDWithBlock failed: {}", status);
      break;
    case StartStep::start:
      start_status_ = status;
      error = fmt::format("AudioDeviceStart {}", status);
      line = fmt::format("[Nemba] AudioDeviceStart failed: {}", status);
      break;
  }
  {
    std::lock_guard lock(error_mutex_);
    error_ = error;
  }
  platform_log(line);
}

void SysaudioCore::succeed(StartStep step) {
  switch (step) {
    case StartStep::tap:
      tap_status_ = 0;
      tap_created_ = true;
      break;
    case StartStep::output_device:
      break;
    case StartStep::aggregate:
      aggregate_status_ = 0;
      aggregate_created_ = true;
      break;
    case StartStep::io_proc:
      io_proc_status_ = 0;
      io_proc_created_ = true;
      break;
    case StartStep::start:
      start_status_ = 0;
      started_ = true;
      break;
  }
}

void SysaudioCore::resolve_rate(uint32_t rate) {
  sample_rate_ = rate != 0 ? rate : kFallbackRate;
  platform_log(fmt::format("[Nemba] tap stream rate resolved to {} Hz", sample_rate_.load()));
}

void SysaudioCore::log_started() {
  platform_log(fmt::format("[Nemba] Core Audio process tap started (sr={})", sample_rate_.load()));
}

void SysaudioCore::refresh_rate(uint32_t rate) {
  uint32_t old = sample_rate_.load(std::memory_order_relaxed);
  if (rate == 0 || rate == old) return;
  platform_log(fmt::format("[Nemba] tap sample rate changed {} → {} Hz", old, rate));
  sample_rate_.store(rate, std::memory_order_relaxed);
}

bool SysaudioCore::count_and_check(const float* interleaved, std::size_t samples, uint32_t channels) {
  callbacks_.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard lock(callback_mutex_);
    if (callback_ == nullptr) return false;
  }
  if (interleaved == nullptr) return false;
  std::size_t frames = samples / std::max<uint32_t>(channels, 1);
  if (frames == 0) return false;
  frames_.fetch_add(frames, std::memory_order_relaxed);
  return true;
}

void SysaudioCore::log_first_buffer(std::size_t frames, uint32_t channels) {
  first_buffers_ = 1;
  first_channels_ = std::max<uint32_t>(channels, 1);
  platform_log(fmt::format("[Nemba] tap first buffer: buffers={} channels={} frames={} sr={}", 1,
                           first_channels_.load(), frames, sample_rate_.load()));
}

void SysaudioCore::deliver(const float* interleaved, std::size_t frames, uint32_t channels) {
  float stack_buffer[kStackFrames];
  std::vector<float> heap_buffer;
  float* mono = stack_buffer;
  if (frames > kStackFrames) {
    heap_buffer.resize(frames);
    mono = heap_buffer.data();
  }
  if (channels > 1) {
    for (std::size_t frame = 0; frame < frames; ++frame) {
      const float* first = interleaved + frame * channels;
      float sum = 0.0f;
      for (uint32_t c = 0; c < channels; ++c) sum += first[c];
      mono[frame] = sum / static_cast<float>(channels);
    }
  } else {
    std::memcpy(mono, interleaved, frames * sizeof(float));
  }
  nemba_frame_callback callback;
  void* user_data;
  {
    std::lock_guard lock(callback_mutex_);
    callback = callback_;
    user_data = user_data_;
  }
  if (callback != nullptr) callback(user_data, mono, frames, sample_rate_.load(std::memory_order_relaxed));
}

std::string SysaudioCore::diagnostics() const {
  std::string error;
  {
    std::lock_guard lock(error_mutex_);
    error = error_.value_or("(none)");
  }
  auto flag = [](const std::atomic<bool>& value) { return value.load() ? 1 : 0; };
  return fmt::format(
      "tap={}({}) agg={}({}) ioproc={}({}) start={}({}) callbacks={} frames={} "
      "firstBuf(buffers={},channels={}) sampleRate={} err={}",
      flag(tap_created_), tap_status_.load(), flag(aggregate_created_), aggregate_status_.load(),
      flag(io_proc_created_), io_proc_status_.load(), flag(started_), start_status_.load(), callbacks_.load(),
      frames_.load(), first_buffers_.load(), first_channels_.load(), sample_rate_.load(), error);
}

void copy_to_buffer(const std::string& text, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return;
  std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

}  // namespace nemba::platform
