/*
 * Owns a threaded main loop and one context, and gives callers deadline-bounded waits on it. open
 * starts the loop thread, connects, and waits until the context is ready or has failed. The wait
 * functions must be called with the loop locked: pa_threaded_mainloop_wait releases the lock while
 * asleep. Each state callback and the deadline timer signal the loop to wake the waiter.
 */
#include "platform/pulse/pulse_connection.h"

#include "platform/pulse/pulse_limits.h"

namespace nemba::platform::pulse {
namespace {
void signal_loop(pa_context*, void* data) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(data), 0);
}

struct Deadline {
  bool expired;
  pa_threaded_mainloop* loop;
};

// Runs on the loop's thread; wakes the waiter.
void on_deadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
  auto* deadline = static_cast<Deadline*>(data);
  deadline->expired = true;
  pa_threaded_mainloop_signal(deadline->loop, 0);
}

void signal_operation(pa_operation*, void* data) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(data), 0);
}
}  // namespace

Connection::~Connection() {
  // A connection whose open never created a loop has nothing to stop.
  if (loop_ == nullptr) return;
  pa_threaded_mainloop_lock(loop_);
  if (context_ != nullptr) {
    // The state callback is cleared under the lock before disconnecting, so it does not signal a
    // loop that is being torn down.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  pa_threaded_mainloop_unlock(loop_);
  // The loop is stopped only after unlocking, since stopping joins its thread and must not be done
  // while holding its lock.
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

int Connection::open(const char* thread_name) {
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr) return PA_ERR_INTERNAL;
  pa_threaded_mainloop_set_name(loop_, thread_name);
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), kClientName);
  // Early returns leave loop_ set, so the destructor still frees whatever open created.
  if (context_ == nullptr) return PA_ERR_INTERNAL;
  pa_context_set_state_callback(context_, signal_loop, loop_);
  if (pa_threaded_mainloop_start(loop_) < 0) return PA_ERR_INTERNAL;

  LoopLock lock(*this);
  // NOAUTOSPAWN: when no server runs, connecting fails instead of starting one.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return pa_context_errno(context_);
  }
  bool settled = wait_locked(kConnectTimeout, [this] {
    pa_context_state_t state = pa_context_get_state(context_);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!settled) return PA_ERR_TIMEOUT;
  if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
    int error = pa_context_errno(context_);
    // A context that failed without setting an errno is reported as refused rather than as 0,
    // which means ready.
    return error != 0 ? error : PA_ERR_CONNECTIONREFUSED;
  }
  return 0;
}

bool Connection::wait_locked(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  // A condition already met returns at once without arming a timer.
  if (done()) return true;
  Deadline deadline{false, loop_};
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  struct timeval when;
  pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC);
  pa_time_event* timer = api->time_new(api, &when, on_deadline, &deadline);
  while (!done() && !deadline.expired) pa_threaded_mainloop_wait(loop_);
  api->time_free(timer);
  // Answers done() rather than !expired, so a condition met just as the deadline fired still
  // counts as success.
  return done();
}

bool Connection::wait_operation_locked(pa_operation* operation, std::chrono::milliseconds timeout) {
  if (operation == nullptr) return false;
  pa_operation_set_state_callback(operation, signal_operation, loop_);
  bool finished =
      wait_locked(timeout, [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
  pa_operation_set_state_callback(operation, nullptr, nullptr);
  // A timed-out operation is cancelled so its late answer does not run callbacks on it.
  if (!finished) pa_operation_cancel(operation);
  // An operation that finished but was cancelled, not done, counts as failed.
  bool succeeded = finished && pa_operation_get_state(operation) == PA_OPERATION_DONE;
  pa_operation_unref(operation);
  return succeeded;
}

}  // namespace nemba::platform::pulse
