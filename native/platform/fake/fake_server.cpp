// The scripted server of the fake build, its control functions, and the
// system log it captures.
#include <utility>

#include "platform/fake/fake_state.h"
#include "platform/pinned_rate.h"
#include "platform/server_access.h"

namespace nemba::fake_capture {
// Matches the defaults described for reset(); the monitor comes first in `sources`, then the
// built-in microphone.
platform::ServerState default_fake_server() {
  platform::ServerState server;
  platform::SourceInfo monitor;
  monitor.name = "speakers.monitor";
  monitor.description = "Monitor of Speakers";
  monitor.monitor = true;
  monitor.rate = 48000;
  monitor.channels = 2;
  platform::SourceInfo mic;
  mic.name = "builtin_mic";
  mic.description = "Built-in Microphone";
  mic.form_factor = "internal";
  mic.bus = "pci";
  mic.rate = 48000;
  mic.channels = 1;
  server.sources = {monitor, mic};
  server.default_source = "builtin_mic";
  server.default_sink = platform::SinkInfo{"speakers", "speakers.monitor", 48000, 2};
  return server;
}

// Function-local static, built once on first use; State's own initializer calls
// default_fake_server().
State& state() {
  static State instance;
  return instance;
}

std::mutex& delivery_mutex() {
  static std::mutex mutex;
  return mutex;
}

// held_starts, capturers and streams are left alone because they track objects still alive.
void reset() {
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    s.server = default_fake_server();
    s.unreachable_error = 0;
    s.failing_step = SysaudioStep::none;
    s.failing_status = 0;
    s.hold_starts = false;
    s.input_failures = InputFailures{};
    s.clock = [] { return std::chrono::steady_clock::now(); };
    s.log.clear();
    s.mic_requests = 0;
    s.server_connections = 0;
  }
  // Notified after the lock is released; a start waiting at the gate wakes and sees hold_starts
  // false.
  s.changed.notify_all();
  platform::clear_pinned_rates();
}

// Setting a server also makes it reachable again.
void set_server(platform::ServerState server) {
  std::lock_guard lock(state().mutex);
  state().server = std::move(server);
  state().unreachable_error = 0;
}

platform::ServerState server() {
  std::lock_guard lock(state().mutex);
  return state().server;
}

void set_unreachable(int pulse_error) {
  std::lock_guard lock(state().mutex);
  // A zero argument becomes 6, so unreachable_error == 0 keeps meaning reachable.
  state().unreachable_error = pulse_error != 0 ? pulse_error : 6;  // PA_ERR_CONNECTIONREFUSED
}

void fail_sysaudio_start(SysaudioStep step, int status) {
  std::lock_guard lock(state().mutex);
  state().failing_step = step;
  state().failing_status = status;
}

void hold_sysaudio_starts() {
  std::lock_guard lock(state().mutex);
  state().hold_starts = true;
}

void release_sysaudio_starts() {
  {
    std::lock_guard lock(state().mutex);
    state().hold_starts = false;
  }
  state().changed.notify_all();
}

// Woken by wait_at_gate's notify; on time-out it returns the predicate's current value.
bool wait_for_held_sysaudio_starts(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(state().mutex);
  return state().changed.wait_for(lock, timeout, [&] { return state().held_starts >= count; });
}

void set_input_failures(InputFailures failures) {
  std::lock_guard lock(state().mutex);
  state().input_failures = std::move(failures);
}

void set_clock(std::function<std::chrono::steady_clock::time_point()> now) {
  std::lock_guard lock(state().mutex);
  state().clock = std::move(now);
}

std::vector<std::string> log_lines() {
  std::lock_guard lock(state().mutex);
  return state().log;
}

void clear_log_lines() {
  std::lock_guard lock(state().mutex);
  state().log.clear();
}

std::size_t server_connections() {
  std::lock_guard lock(state().mutex);
  return state().server_connections;
}

std::size_t mic_permission_requests() {
  std::lock_guard lock(state().mutex);
  return state().mic_requests;
}

}  // namespace nemba::fake_capture

namespace nemba::platform {

// The fake's link stands for a connection only in the count of them.
struct ServerLink {};

void ServerLinkDeleter::operator()(ServerLink* link) const { delete link; }

// Only increments the connection count; the link carries no data.
ServerLinkPtr open_server_link() {
  auto& s = fake_capture::state();
  std::lock_guard lock(s.mutex);
  ++s.server_connections;
  return ServerLinkPtr(new ServerLink);
}

// When unreachable, error 1 reads "Access denied" and any other "Connection refused", and the
// state stays default; otherwise the scripted server is copied.
ServerReading read_over(ServerLink&) {
  auto& s = fake_capture::state();
  std::lock_guard lock(s.mutex);
  ServerReading reading;
  if (s.unreachable_error != 0) {
    reading.error = s.unreachable_error;
    reading.error_text = s.unreachable_error == 1 ? "Access denied" : "Connection refused";
    return reading;
  }
  reading.state = s.server;
  return reading;
}

void platform_log(std::string_view line) {
  auto& s = fake_capture::state();
  std::lock_guard lock(s.mutex);
  s.log.emplace_back(line);
}

}  // namespace nemba::platform

// Only counted; grants nothing.
extern "C" void nemba_mic_request_permission(void) {
  auto& s = nemba::fake_capture::state();
  std::lock_guard lock(s.mutex);
  ++s.mic_requests;
}
