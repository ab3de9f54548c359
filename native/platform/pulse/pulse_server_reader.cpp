// Bounded readings of the server on the calling thread: its defaults, its
// sources and the default sink, over a link (a private main loop and one
// context) that may serve several readings in a row.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>

#include "platform/pulse/pulse_limits.h"
#include "platform/server_access.h"

namespace nemba::platform {
namespace {
using Clock = std::chrono::steady_clock;

// One reading's answers and bookkeeping. pending counts requests whose final callback has not
// arrived, so the reading is complete at 0.
struct Query {
  pa_context* context = nullptr;
  ServerReading reading;
  std::string default_sink_name;
  int pending = 0;  // operations not yet answered
  bool list_failed = false;
};

// Null strings from the server become empty strings.
std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

SourceInfo source_of(const pa_source_info& info) {
  SourceInfo source;
  source.name = text_or_empty(info.name);
  if (info.description != nullptr) source.description = info.description;
  // A source is a monitor exactly when it belongs to a sink.
  source.monitor = info.monitor_of_sink != PA_INVALID_INDEX;
  source.form_factor = text_or_empty(pa_proplist_gets(info.proplist, PA_PROP_DEVICE_FORM_FACTOR));
  source.bus = text_or_empty(pa_proplist_gets(info.proplist, PA_PROP_DEVICE_BUS));
  source.rate = info.sample_spec.rate;
  source.channels = info.sample_spec.channels;
  source.running = info.state == PA_SOURCE_RUNNING;
  // The server converts to float for us whatever the device delivers.
  source.format = audio::SampleFormat::F32;
  return source;
}

void on_source(pa_context*, const pa_source_info* info, int eol, void* data) {
  auto* query = static_cast<Query*>(data);
  if (eol != 0) {
    // A negative eol means the list failed, which makes read_over fail the whole reading.
    if (eol < 0) query->list_failed = true;
    --query->pending;
    return;
  }
  // Each source adds one entry, in the server's order.
  if (info != nullptr) query->reading.state.sources.push_back(source_of(*info));
}

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  auto* query = static_cast<Query*>(data);
  if (eol != 0) {
    --query->pending;
    return;
  }
  if (info == nullptr) return;
  SinkInfo sink;
  sink.name = text_or_empty(info->name);
  sink.monitor_source = text_or_empty(info->monitor_source_name);
  sink.rate = info->sample_spec.rate;
  sink.channels = info->sample_spec.channels;
  query->reading.state.default_sink = sink;
}

void on_server(pa_context* context, const pa_server_info* info, void* data) {
  auto* query = static_cast<Query*>(data);
  // The server info arrives in a single callback, so pending drops at once. A null info leaves the
  // default source empty.
  --query->pending;
  if (info == nullptr) return;
  query->reading.state.default_source = text_or_empty(info->default_source_name);
  std::string sink = text_or_empty(info->default_sink_name);
  if (sink.empty()) return;
  // The default-sink lookup is chained from here. pending rises before this callback returns, so
  // the loop's check never sees the count at 0 in between.
  if (pa_operation* op = pa_context_get_sink_info_by_name(context, sink.c_str(), on_sink, query)) {
    ++query->pending;
    pa_operation_unref(op);
  }
}

void start_queries(Query& query) {
  // A request that cannot be sent is not counted, and its answers are simply absent from the
  // reading.
  if (pa_operation* op = pa_context_get_server_info(query.context, on_server, &query)) {
    ++query.pending;
    pa_operation_unref(op);
  }
  if (pa_operation* op = pa_context_get_source_info_list(query.context, on_source, &query)) {
    ++query.pending;
    pa_operation_unref(op);
  }
}

// Runs the loop until `done` or the deadline; false on time-out or failure.
template <class Done>
bool iterate_until(pa_mainloop* loop, Clock::time_point deadline, Done done) {
  // Example: with 2500 ms left, poll may sleep up to 2,500,000 µs before the condition is checked
  // again.
  while (!done()) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0) return false;
    if (pa_mainloop_poll(loop) < 0) return false;
    if (pa_mainloop_dispatch(loop) < 0) return false;
  }
  return true;
}

void fail_with(ServerReading& reading, int error) {
  reading.error = error;
  reading.error_text = pa_strerror(error);
  // The state is reset so a failed reading carries no partial sources or defaults.
  reading.state = ServerState{};
}
}  // namespace

// A private main loop on the asking thread and one context on it.
struct ServerLink {
  // Kept across reconnects. The destructor body disconnects the context before this member frees
  // the loop.
  std::unique_ptr<pa_mainloop, void (*)(pa_mainloop*)> loop{nullptr, pa_mainloop_free};
  pa_context* context = nullptr;
  int error = 0;  // of the last connection attempt

  void disconnect() {
    if (context == nullptr) return;
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
  }
  ~ServerLink() { disconnect(); }

  bool ready() const { return context != nullptr && pa_context_get_state(context) == PA_CONTEXT_READY; }

  void connect() {
    disconnect();
    // The main loop is made once and reused by every reconnect.
    if (!loop) loop.reset(pa_mainloop_new());
    if (!loop) {
      error = PA_ERR_INTERNAL;
      return;
    }
    context = pa_context_new(pa_mainloop_get_api(loop.get()), pulse::kClientName);
    if (context == nullptr) {
      error = PA_ERR_INTERNAL;
      return;
    }
    auto connected_or_failed = [this] {
      pa_context_state_t state = pa_context_get_state(context);
      return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    // No loop thread runs here: iterate_until drives the connection on the calling thread.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      error = pa_context_errno(context);
    } else if (!iterate_until(loop.get(), Clock::now() + pulse::kConnectTimeout, connected_or_failed)) {
      error = PA_ERR_TIMEOUT;
    } else if (pa_context_get_state(context) != PA_CONTEXT_READY) {
      int reason = pa_context_errno(context);
      error = reason != 0 ? reason : PA_ERR_CONNECTIONREFUSED;
    } else {
      error = 0;
    }
  }
};

// Defined here, where ServerLink is a complete type.
void ServerLinkDeleter::operator()(ServerLink* link) const { delete link; }

// A link that failed to connect is still returned, holding its error; read_over tries connecting
// again.
ServerLinkPtr open_server_link() {
  ServerLinkPtr link(new ServerLink);
  link->connect();
  return link;
}

ServerReading read_over(ServerLink& link) {
  Query query;
  // A link left unready by an earlier failure or time-out reconnects here, so one link can serve
  // several readings in a row.
  if (!link.ready()) link.connect();
  if (link.error != 0) {
    fail_with(query.reading, link.error);
    return query.reading;
  }
  query.context = link.context;
  start_queries(query);
  bool answered = iterate_until(link.loop.get(), Clock::now() + pulse::kQueryTimeout, [&] {
    // Stops early when the context dies, instead of waiting out the deadline for answers that
    // cannot come.
    return query.pending == 0 || !PA_CONTEXT_IS_GOOD(pa_context_get_state(query.context));
  });
  if (!answered) {
    fail_with(query.reading, PA_ERR_TIMEOUT);
    // Answers still on their way must not land in a later question's record.
    link.disconnect();
  } else if (pa_context_get_state(query.context) != PA_CONTEXT_READY || query.list_failed) {
    // A failed source list fails the whole reading too. Disconnecting makes the next reading
    // reconnect.
    int error = pa_context_errno(query.context);
    fail_with(query.reading, error != 0 ? error : PA_ERR_CONNECTIONTERMINATED);
    link.disconnect();
  }
  return query.reading;
}

}  // namespace nemba::platform
