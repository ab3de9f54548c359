// Scripted system-audio capturers: starts succeed or fail at the step the
// test chose, may be held at a gate, and receive the frames the test pushes.
#include "platform/fake/fake_state.h"
#include "platform/nemba_capture.h"
#include "platform/sysaudio_core.h"

using nemba::fake_capture::SysaudioStep;
using nemba::platform::StartStep;

struct nemba_sysaudio_capturer {
  nemba::platform::SysaudioCore core;
  // Guarded by delivery_mutex(), not by state().mutex.
  bool running = false;  // under delivery_mutex()
};

namespace nemba::fake_capture {
namespace {
// held_starts counts starts waiting here; the notify after incrementing wakes
// wait_for_held_sysaudio_starts().
void wait_at_gate() {
  std::unique_lock lock(state().mutex);
  if (!state().hold_starts) return;
  ++state().held_starts;
  state().changed.notify_all();
  state().changed.wait(lock, [] { return !state().hold_starts; });
  --state().held_starts;
}

// Scripted failures, reachability and sink are read once after the gate, so changes made while a
// start is held apply to it.
bool start_blocking(nemba_sysaudio_capturer* capturer) {
  wait_at_gate();
  int unreachable;
  SysaudioStep failing;
  int status;
  std::optional<platform::SinkInfo> sink;
  {
    std::lock_guard lock(state().mutex);
    unreachable = state().unreachable_error;
    failing = state().failing_step;
    status = state().failing_status;
    sink = state().server.default_sink;
  }
  auto& core = capturer->core;
  // An unreachable server wins over a scripted server failure and reports its own error as the
  // status.
  if (unreachable != 0 || failing == SysaudioStep::server) {
    core.fail(StartStep::server, unreachable != 0 ? unreachable : status);
    return false;
  }
  core.succeed(StartStep::server);
  // A missing sink or empty monitor name fails at the monitor step with status 0.
  if (!sink || sink->monitor_source.empty() || failing == SysaudioStep::monitor) {
    core.fail(StartStep::monitor, 0);
    return false;
  }
  core.set_monitor(sink->monitor_source);
  core.succeed(StartStep::monitor);
  const std::pair<SysaudioStep, StartStep> later_steps[] = {{SysaudioStep::stream, StartStep::stream},
                                                            {SysaudioStep::connect, StartStep::connect},
                                                            {SysaudioStep::running, StartStep::running}};
  // Steps succeed in order up to the scripted one; a failure at connect is logged after stream
  // succeeded and its rate was resolved from the sink.
  for (auto [scripted, step] : later_steps) {
    if (failing == scripted) {
      core.fail(step, status);
      return false;
    }
    core.succeed(step);
    if (step == StartStep::stream) core.resolve_rate(sink->rate);
  }
  core.log_started();
  return true;
}
}  // namespace

// Capturers are copied so state().mutex is free during callbacks, while delivery_mutex() stays
// held so destroy waits; the set orders them by pointer, not creation.
void push_system_frames(const std::vector<float>& interleaved, uint16_t channels, uint32_t rate) {
  std::lock_guard delivery(delivery_mutex());
  std::vector<nemba_sysaudio_capturer*> capturers;
  {
    std::lock_guard lock(state().mutex);
    capturers.assign(state().capturers.begin(), state().capturers.end());
  }
  for (nemba_sysaudio_capturer* capturer : capturers) {
    if (!capturer->running) continue;
    // A rate other than the resolved one stands for a sink that changed rate.
    capturer->core.refresh_rate(rate);
    capturer->core.handle_input(interleaved.data(), interleaved.size(), channels, [rate] { return rate; });
  }
}

std::size_t live_sysaudio_capturers() {
  std::lock_guard lock(state().mutex);
  return state().capturers.size();
}

std::size_t running_sysaudio_capturers() {
  std::lock_guard delivery(delivery_mutex());
  std::lock_guard lock(state().mutex);
  std::size_t running = 0;
  for (nemba_sysaudio_capturer* capturer : state().capturers) running += capturer->running ? 1 : 0;
  return running;
}

}  // namespace nemba::fake_capture

using nemba::fake_capture::delivery_mutex;
using nemba::fake_capture::state;

extern "C" {

nemba_sysaudio_capturer* nemba_sysaudio_create(void) {
  auto* capturer = new nemba_sysaudio_capturer();
  std::lock_guard lock(state().mutex);
  state().capturers.insert(capturer);
  return capturer;
}

void nemba_sysaudio_set_callback(nemba_sysaudio_capturer* capturer, nemba_frame_callback callback,
                                 void* user_data) {
  if (capturer != nullptr) capturer->core.set_callback(callback, user_data);
}

// The delivery mutex is released during start_blocking, so a start held at the gate does not block
// pushes, stops or destroys.
int nemba_sysaudio_start(nemba_sysaudio_capturer* capturer) {
  if (capturer == nullptr) return 0;
  {
    std::lock_guard delivery(delivery_mutex());
    if (capturer->running) return 1;
  }
  bool started = nemba::fake_capture::start_blocking(capturer);
  std::lock_guard delivery(delivery_mutex());
  capturer->running = started;
  return started ? 1 : 0;
}

void nemba_sysaudio_stop(nemba_sysaudio_capturer* capturer) {
  if (capturer == nullptr) return;
  std::lock_guard delivery(delivery_mutex());
  capturer->running = false;
}

// Removed from the set and deleted under the delivery mutex, so no push can be inside this
// capturer's callback.
void nemba_sysaudio_destroy(nemba_sysaudio_capturer* capturer) {
  if (capturer == nullptr) return;
  std::lock_guard delivery(delivery_mutex());
  {
    std::lock_guard lock(state().mutex);
    state().capturers.erase(capturer);
  }
  delete capturer;
}

void nemba_sysaudio_diagnostics(nemba_sysaudio_capturer* capturer, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return;
  // Emptied first so the buffer holds a valid string even with a null capturer.
  buffer[0] = '\0';
  if (capturer != nullptr) nemba::platform::copy_to_buffer(capturer->core.diagnostics(), buffer, size);
}

}  // extern "C"
