#pragma once
// One connection to the sound server with a thread of its own (a threaded
// main loop). Record streams live on it; their callbacks run on its thread,
// one at a time. Every wait has a deadline.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>

namespace nemba::platform::pulse {

class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Stops the thread: once it returns, no callback of this connection runs.
  ~Connection();

  // Starts the thread and connects; 0 when ready, else the server error.
  // `thread_name` is at most 15 characters.
  int open(const char* thread_name);

  pa_context* context() const { return context_; }
  pa_threaded_mainloop* loop() const { return loop_; }

  // With the loop locked: waits until `done()` holds or the deadline passes.
  bool wait_locked(std::chrono::milliseconds timeout, const std::function<bool()>& done);
  // With the loop locked: waits for an operation to finish (and unrefs it).
  bool wait_operation_locked(pa_operation* operation, std::chrono::milliseconds timeout);
  void signal() { pa_threaded_mainloop_signal(loop_, 0); }

 private:
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

// Holds the loop's lock for a scope.
class LoopLock {
 public:
  explicit LoopLock(const Connection& connection) : loop_(connection.loop()) {
    pa_threaded_mainloop_lock(loop_);
  }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

}  // namespace nemba::platform::pulse
