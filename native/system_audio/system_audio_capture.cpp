/*
 * Bridges the native system-audio capturer to C++. The platform module calls frame_trampoline with
 * blocks of samples, sink_append stores them in a shared, mutex-guarded Sink capped at
 * kSinkCapacity, and drain_into swaps the collected samples out to the caller. SystemAudioCapture
 * owns the native handle and a heap-held shared_ptr whose address is the callback's user data.
 * Destruction tears down the native side before the sink.
 */
#include "system_audio/system_audio_capture.h"

#include <algorithm>
#include <cstring>

#include "lib/path_text.h"

namespace nemba {
namespace {

// user_data is the address of the capture's heap-held shared_ptr, set in the constructor. Null or
// empty blocks are ignored.
extern "C" void frame_trampoline(void* user_data, const float* samples, size_t frames, uint32_t sample_rate) {
  if (user_data == nullptr || samples == nullptr || frames == 0) return;
  auto& sink = *static_cast<std::shared_ptr<Sink>*>(user_data);
  try {
    sink_append(*sink, samples, frames, sample_rate);
  } catch (...) {
    // Nothing may unwind into the platform module; the frames are dropped.
  }
}

}  // namespace

void sink_append(Sink& sink, const float* samples, std::size_t frames, std::uint32_t sample_rate) {
  std::lock_guard lock(sink.mutex);
  sink.sample_rate = sample_rate;
  auto& kept = sink.samples;
  // A block at least as large as the capacity replaces everything with its last kSinkCapacity
  // samples.
  if (frames >= kSinkCapacity) {
    kept.assign(samples + (frames - kSinkCapacity), samples + frames);
    return;
  }
  // Make room first, so the buffer never grows past its capacity.
  std::size_t total = kept.size() + frames;
  // For example, with a capacity of 10, 8 kept and 5 new, the 3 oldest samples are erased before
  // the insert, leaving 10.
  if (total > kSinkCapacity)
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(total - kSinkCapacity));
  kept.insert(kept.end(), samples, samples + frames);
}

std::unique_ptr<SystemAudioCapture> SystemAudioCapture::create() {
  nemba_sysaudio_capturer* handle = nemba_sysaudio_create();
  if (handle == nullptr) return nullptr;
  auto sink = std::make_shared<Sink>();
  // drain_into swaps this storage with the caller's cleared vector, so the reservation lasts only
  // until the first drain.
  sink->samples.reserve(kSinkCapacity);
  return std::unique_ptr<SystemAudioCapture>(new SystemAudioCapture(handle, std::move(sink)));
}

SystemAudioCapture::SystemAudioCapture(nemba_sysaudio_capturer* handle, std::shared_ptr<Sink> sink)
    : sink_(std::move(sink)),
      callback_context_(std::make_unique<std::shared_ptr<Sink>>(sink_)),
      handle_(handle) {
  // callback_context_ holds its own copy of the shared_ptr, so the address handed to the native
  // side stays fixed for the capture's lifetime.
  nemba_sysaudio_set_callback(handle_, frame_trampoline, callback_context_.get());
}

SystemAudioCapture::~SystemAudioCapture() {
  // The native side stops first, so no frame callback outlives the context.
  nemba_sysaudio_destroy(handle_);
  handle_ = nullptr;
  sink_.reset();
  callback_context_.reset();
}

bool SystemAudioCapture::start() {
  // Returns true if this call started capture or capture was already started.
  if (nemba_sysaudio_start(handle_) == 1) is_started_ = true;
  return is_started_;
}

void SystemAudioCapture::stop() {
  // Stopping clears the buffered samples, so a later drain returns nothing from before the stop.
  if (!is_started_) return;
  nemba_sysaudio_stop(handle_);
  is_started_ = false;
  std::lock_guard lock(sink_->mutex);
  sink_->samples.clear();
}

std::uint32_t SystemAudioCapture::drain_into(std::vector<float>& batch) {
  batch.clear();
  std::lock_guard lock(sink_->mutex);
  // Swapping hands the samples over without copying and leaves the sink holding the caller's
  // emptied vector.
  batch.swap(sink_->samples);
  return sink_->sample_rate;
}

std::string SystemAudioCapture::diagnostics() const {
  // The buffer is zero-filled and read with strnlen, so a reply without a terminator is cut at
  // 1024 bytes; lossy_utf8 takes bytes that are not valid UTF-8.
  char buffer[1024] = {};
  nemba_sysaudio_diagnostics(handle_, buffer, sizeof buffer);
  return lossy_utf8(std::string_view(buffer, strnlen(buffer, sizeof buffer)));
}

void teardown_capture_slot(CaptureSlot& slot) {
  std::lock_guard lock(slot.mutex);
  // Stopping and destroying under the slot's lock keeps any other holder of that lock from
  // reaching the capture midway.
  if (slot.capture) {
    slot.capture->stop();
    slot.capture.reset();
  }
}

std::optional<std::string> builtin_input_device_name() {
  char buffer[256] = {};
  // A value is returned only for a status of 1 with a non-empty name.
  if (nemba_builtin_input_device_name(buffer, sizeof buffer) != 1) return std::nullopt;
  std::size_t length = strnlen(buffer, sizeof buffer);
  if (length == 0) return std::nullopt;
  return lossy_utf8(std::string_view(buffer, length));
}

bool request_system_audio_permission() { return nemba_sysaudio_request_permission() == 1; }

}  // namespace nemba
