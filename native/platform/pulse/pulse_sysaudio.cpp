// System audio: a record stream on the monitor of the server's default sink,
// moved to the new default sink's monitor whenever the default sink changes.
#include <pulse/pulseaudio.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/nemba_capture.h"
#include "platform/pulse/pulse_record_stream.h"
#include "platform/server_access.h"
#include "platform/sysaudio_core.h"

using nemba::platform::ServerReading;
using nemba::platform::StartStep;
using nemba::platform::SysaudioCore;
using nemba::platform::pulse::error_text;
using nemba::platform::pulse::LoopLock;
using nemba::platform::pulse::RecordStream;

// The handle the C functions create, start, stop and destroy. core keeps the callback and
// diagnostics across starts, while record is built anew on each start and released by teardown.
struct nemba_sysaudio_capturer {
  SysaudioCore core;
  std::unique_ptr<RecordStream> record;  // present while starting or running
  bool running = false;
  // Set from the default sink at start, with 2 when the sink reports 0. It is the channel count of
  // the stream's sample spec, and the data handler reads it to turn a sample count into frames.
  uint32_t channels = 0;
  uint32_t stream_rate = 0;  // fixed for the stream's life: the server resamples after a move
  // Loop thread (or under the loop's lock): whether sink changes are followed,
  // and the default sink now followed.
  bool following = false;
  // Name of the sink whose monitor is recorded. on_server_info compares the server's default sink
  // against it, so an event that leaves the default unchanged asks nothing more.
  std::string sink;
};

namespace {

// Used when the default sink reports a rate of 0.
constexpr uint32_t kFallbackRate = 48000;

// The move's result is not examined.
void on_move_done(pa_context*, int, void*) {}

// Runs on the loop thread as the sink-info answer. It asks the server to move this record stream
// to the new sink's monitor, then stores the sink name and monitor so later events compare against
// it and diagnostics name the new monitor. The following check drops answers that arrive after
// stop_following.
void follow_sink(nemba_sysaudio_capturer* capturer, const pa_sink_info* info) {
  if (!capturer->following || info == nullptr || info->monitor_source_name == nullptr) return;
  pa_stream* stream = capturer->record->stream();
  pa_context* context = capturer->record->connection().context();
  if (pa_operation* op = pa_context_move_source_output_by_name(
          context, pa_stream_get_index(stream), info->monitor_source_name, on_move_done, nullptr)) {
    // Only the local reference is dropped; the request still runs and on_move_done is called when
    // it finishes.
    pa_operation_unref(op);
  }
  capturer->sink = info->name;
  capturer->core.set_monitor(info->monitor_source_name);
}

// Called once per matching sink, then once more with eol nonzero to end the list, so only real
// entries reach follow_sink.
void on_sink_info(pa_context*, const pa_sink_info* info, int eol, void* data) {
  if (eol == 0) follow_sink(static_cast<nemba_sysaudio_capturer*>(data), info);
}

// If following and the default sink differs from the stored one, this asks for that sink's info,
// which follow_sink handles. Example: with "a" stored, a reported default "b" starts a lookup of
// "b", while "a" asks nothing.
void on_server_info(pa_context* context, const pa_server_info* info, void* data) {
  auto* capturer = static_cast<nemba_sysaudio_capturer*>(data);
  if (!capturer->following || info == nullptr || info->default_sink_name == nullptr ||
      capturer->sink == info->default_sink_name) {
    return;
  }
  if (pa_operation* op =
          pa_context_get_sink_info_by_name(context, info->default_sink_name, on_sink_info, capturer)) {
    pa_operation_unref(op);
  }
}

void on_server_event(pa_context* context, pa_subscription_event_type_t type, uint32_t, void* data) {
  // Only server-facility events pass, which include changes of the default sink; they lead to a
  // fresh server-info query.
  if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER) return;
  if (pa_operation* op = pa_context_get_server_info(context, on_server_info, data)) pa_operation_unref(op);
}

// Listens for default-sink changes: asynchronous, nothing waits for it.
void watch_default_sink(nemba_sysaudio_capturer* capturer) {
  pa_context* context = capturer->record->connection().context();
  // The flag and the subscribe callback are set under the loop's lock, and loop-thread callbacks
  // read the flag.
  LoopLock lock(capturer->record->connection());
  capturer->following = true;
  pa_context_set_subscribe_callback(context, on_server_event, capturer);
  // Subscribes to server-facility events only; nothing waits for the reply.
  if (pa_operation* op = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr)) {
    pa_operation_unref(op);
  }
}

// Returns at once when there is no record stream or its connection has no loop. Otherwise it
// clears following under the lock, so answers already in flight stop at their checks, and removes
// the subscribe callback.
void stop_following(nemba_sysaudio_capturer* capturer) {
  if (capturer->record == nullptr || capturer->record->connection().loop() == nullptr) return;
  LoopLock lock(capturer->record->connection());
  capturer->following = false;
  pa_context_set_subscribe_callback(capturer->record->connection().context(), nullptr, nullptr);
}

// Runs the start steps in order and reports each to core as succeeded or failed; the first failure
// returns false and leaves record for the caller's teardown. Each step needs the earlier ones: the
// server reading supplies the monitor and format, the stream is created with that format, and
// following starts only once it runs.
bool start_blocking(nemba_sysaudio_capturer* capturer) {
  SysaudioCore& core = capturer->core;
  RecordStream::Handlers handlers;
  // Runs on the connection's thread for each buffer. The data is taken as float32 because the
  // stream is created with PA_SAMPLE_FLOAT32NE. Example: 3840 bytes give 960 samples, which are
  // 480 frames at 2 channels.
  handlers.on_data = [capturer](const void* data, std::size_t bytes, std::chrono::microseconds) {
    capturer->core.handle_input(static_cast<const float*>(data), bytes / sizeof(float), capturer->channels,
                                [capturer] { return capturer->stream_rate; });
  };
  capturer->record = std::make_unique<RecordStream>(std::move(handlers));
  RecordStream& record = *capturer->record;

  // Frame callbacks run on this connection's thread, named as the capture's I/O queue.
  if (int error = record.connect("ai.nemba.tap.io"); error != 0) {
    core.fail(StartStep::server, error, error_text(error));
    return false;
  }
  core.succeed(StartStep::server);

  // The default sink is read apart from record's connection: over this thread's session if one
  // lives, else over a connection of its own.
  ServerReading reading = nemba::platform::read_server();
  if (reading.error != 0 || !reading.state.default_sink ||
      reading.state.default_sink->monitor_source.empty()) {
    // fail() keeps no status for the monitor step, so 0 is passed.
    core.fail(StartStep::monitor, 0);
    return false;
  }
  const nemba::platform::SinkInfo& sink = *reading.state.default_sink;
  core.set_monitor(sink.monitor_source);
  core.succeed(StartStep::monitor);
  // Example: a sink reporting rate 0 and channels 0 gives a 48000 Hz stereo stream.
  capturer->stream_rate = sink.rate != 0 ? sink.rate : kFallbackRate;
  capturer->channels = sink.channels != 0 ? sink.channels : 2;
  capturer->sink = sink.name;

  pa_sample_spec sample_format{PA_SAMPLE_FLOAT32NE, capturer->stream_rate,
                               static_cast<uint8_t>(capturer->channels)};
  if (int error = record.create("Nemba System Audio Tap", sample_format); error != 0) {
    core.fail(StartStep::stream, error, error_text(error));
    return false;
  }
  core.succeed(StartStep::stream);
  // The rate counts as resolved once the stream exists, as the diagnostics tell.
  core.resolve_rate(capturer->stream_rate);

  if (int error = record.start_recording(sink.monitor_source, /*start_corked=*/false, /*follow_moves=*/true);
      error != 0) {
    core.fail(StartStep::connect, error, error_text(error));
    return false;
  }
  core.succeed(StartStep::connect);

  if (int error = record.wait_until_ready(); error != 0) {
    core.fail(StartStep::running, error, error_text(error));
    return false;
  }
  core.succeed(StartStep::running);
  // Following begins only after the stream runs, since follow_sink moves record's stream by its
  // index.
  watch_default_sink(capturer);
  core.log_started();
  return true;
}

void teardown(nemba_sysaudio_capturer* capturer) {
  // following is cleared before record is destroyed, so loop callbacks return at their checks
  // before they touch record.
  stop_following(capturer);
  capturer->record.reset();
}

}  // namespace

extern "C" {

nemba_sysaudio_capturer* nemba_sysaudio_create(void) { return new nemba_sysaudio_capturer(); }

void nemba_sysaudio_set_callback(nemba_sysaudio_capturer* capturer, nemba_frame_callback callback,
                                 void* user_data) {
  if (capturer != nullptr) capturer->core.set_callback(callback, user_data);
}

// Returns 1 when running, whether already or newly started. Returns 0 for a null handle or a
// failed start; a failed start is torn down so the next call builds a fresh stream, while core
// keeps the failure for diagnostics.
int nemba_sysaudio_start(nemba_sysaudio_capturer* capturer) {
  if (capturer == nullptr) return 0;
  if (capturer->running) return 1;
  capturer->running = start_blocking(capturer);
  if (!capturer->running) teardown(capturer);
  return capturer->running ? 1 : 0;
}

void nemba_sysaudio_stop(nemba_sysaudio_capturer* capturer) {
  if (capturer == nullptr) return;
  // Also fine for a capturer never started: stop_following returns early and resetting an empty
  // record does nothing.
  teardown(capturer);
  capturer->running = false;
}

void nemba_sysaudio_destroy(nemba_sysaudio_capturer* capturer) {
  if (capturer == nullptr) return;
  nemba_sysaudio_stop(capturer);
  delete capturer;
}

void nemba_sysaudio_diagnostics(nemba_sysaudio_capturer* capturer, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  // Emptied first, so a null capturer still leaves an empty string.
  buffer[0] = '\0';
  if (capturer != nullptr) nemba::platform::copy_to_buffer(capturer->core.diagnostics(), buffer, size);
}

void nemba_mic_request_permission(void) {
  // The sound server asks no one: access is decided by who may reach its socket.
}

}  // extern "C"
