/*
 * Drives one record stream on its own Connection, one step per call, each under the loop lock.
 * connect opens the connection and create makes the stream. start_recording attaches it to a
 * source with a bounded fragment size. wait_until_ready waits for readiness, after which
 * set_corked pauses or resumes it. The state callback reports failures only after readiness was
 * seen, and the read callback drains every readable chunk to the data or loss handler.
 */
#include "platform/pulse/pulse_record_stream.h"

#include <algorithm>

#include "platform/input_devices.h"
#include "platform/pulse/pulse_limits.h"

namespace nemba::platform::pulse {

std::string error_text(int error) { return pa_strerror(error); }

RecordStream::RecordStream(Handlers handlers) : handlers_(std::move(handlers)) {}

RecordStream::~RecordStream() {
  // Nothing to undo when create never made a stream or the connection never opened a loop.
  if (stream_ == nullptr || connection_.loop() == nullptr) return;
  LoopLock lock(connection_);
  // Callbacks are cleared first so no handler runs on an object being destroyed.
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  // Only a stream still connecting or ready is disconnected; a failed or terminated one is just
  // released.
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
  // connection_ is destroyed after this: it stops the loop's thread.
}

int RecordStream::context_error() const {
  int error = pa_context_errno(connection_.context());
  // A missing errno still reads as a failure, never as 0, which callers take for success.
  return error != 0 ? error : PA_ERR_UNKNOWN;
}

int RecordStream::connect(const char* thread_name) { return connection_.open(thread_name); }

int RecordStream::create(const char* stream_name, const pa_sample_spec& sample_format) {
  LoopLock lock(connection_);
  stream_ = pa_stream_new(connection_.context(), stream_name, &sample_format, nullptr);
  if (stream_ == nullptr) return context_error();
  pa_stream_set_state_callback(stream_, on_state, this);
  pa_stream_set_read_callback(stream_, on_read, this);
  return 0;
}

int RecordStream::start_recording(const std::string& source, bool start_corked, bool follow_moves,
                                  std::size_t max_fragment_frames) {
  LoopLock lock(connection_);
  const pa_sample_spec* format = pa_stream_get_sample_spec(stream_);
  // Example: with a bound of 480 frames of mono F32 (4 bytes each), the fragment becomes 1920
  // bytes if that is below the default.
  std::size_t fragment = pa_usec_to_bytes(kFragmentMicroseconds, format);
  if (max_fragment_frames > 0) fragment = std::min(fragment, max_fragment_frames * pa_frame_size(format));
  pa_buffer_attr attr;
  // -1 leaves each of these metrics to the server; only fragsize, the size of record chunks, is
  // requested.
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(-1);
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(fragment);
  // Automatic timing updates give pa_stream_get_latency in on_read something to answer from.
  int flags = PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE;
  if (start_corked) flags |= PA_STREAM_START_CORKED;
  if (!follow_moves) flags |= PA_STREAM_DONT_MOVE;
  if (pa_stream_connect_record(stream_, source.c_str(), &attr, static_cast<pa_stream_flags_t>(flags)) < 0) {
    return context_error();
  }
  return 0;
}

int RecordStream::wait_until_ready() {
  LoopLock lock(connection_);
  bool settled = connection_.wait_locked(kStreamReadyTimeout, [this] {
    pa_stream_state_t state = pa_stream_get_state(stream_);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  });
  if (!settled) return PA_ERR_TIMEOUT;
  if (pa_stream_get_state(stream_) != PA_STREAM_READY) return context_error();
  // From here on, on_state reports failures; before this, this function's own result reports them.
  ready_seen_ = true;
  return 0;
}

int RecordStream::set_corked(bool corked) {
  LoopLock lock(connection_);
  // A stream that failed or never became ready cannot be corked.
  if (pa_stream_get_state(stream_) != PA_STREAM_READY) return PA_ERR_BADSTATE;
  pa_operation* operation = pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr);
  if (operation == nullptr) return context_error();
  return connection_.wait_operation_locked(operation, kOperationTimeout) ? 0 : PA_ERR_TIMEOUT;
}

void RecordStream::on_state(pa_stream* stream, void* data) {
  auto* self = static_cast<RecordStream*>(data);
  pa_stream_state_t state = pa_stream_get_state(stream);
  // ready_seen_ is cleared so a failed-then-terminated sequence reports only once.
  if (self->ready_seen_ && !PA_STREAM_IS_GOOD(state) && self->handlers_.on_failure) {
    self->ready_seen_ = false;
    int error = pa_context_errno(pa_stream_get_context(stream));
    std::string description = kDeviceGoneText;
    // A killed-entity error gets the plain text; any other server error has its text appended in
    // brackets.
    if (error != 0 && error != PA_ERR_KILLED) description += " (" + error_text(error) + ")";
    self->handlers_.on_failure(description);
  }
  // Signals on every state change so a wait_until_ready in progress rechecks the state.
  self->connection_.signal();
}

void RecordStream::on_read(pa_stream* stream, std::size_t, void* data) {
  auto* self = static_cast<RecordStream*>(data);
  std::size_t frame_bytes = pa_frame_size(pa_stream_get_sample_spec(stream));
  while (pa_stream_readable_size(stream) > 0) {
    const void* chunk = nullptr;
    std::size_t bytes = 0;
    // Stops on a peek error or an empty buffer.
    if (pa_stream_peek(stream, &chunk, &bytes) < 0 || bytes == 0) return;
    // A null chunk is a hole in the stream: nothing to deliver.
    if (chunk == nullptr && self->handlers_.on_lost) self->handlers_.on_lost();
    if (chunk != nullptr && self->handlers_.on_data) {
      pa_usec_t latency = 0;
      int negative = 0;
      // An unknown or negative latency counts as 0, so the capture time equals the callback time.
      if (pa_stream_get_latency(stream, &latency, &negative) != 0 || negative != 0) latency = 0;
      // Bytes are trimmed to whole frames: 10 bytes of 4-byte frames deliver 8.
      self->handlers_.on_data(chunk, bytes - bytes % frame_bytes, std::chrono::microseconds(latency));
    }
    // Releases the peeked chunk, or skips past the hole.
    pa_stream_drop(stream);
  }
}

}  // namespace nemba::platform::pulse
