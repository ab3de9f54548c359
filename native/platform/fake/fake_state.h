#pragma once
// The fake build's process-wide state, shared by its files.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_capture_control.h"
#include "platform/nemba_capture.h"

namespace nemba::fake_capture {

struct FakeInputStream;

platform::ServerState default_fake_server();

struct State {
  std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  platform::ServerState server = default_fake_server();
  int unreachable_error = 0;
  SysaudioStep failing_step = SysaudioStep::none;
  int failing_status = 0;
  bool hold_starts = false;
  std::size_t held_starts = 0;
  std::set<nemba_sysaudio_capturer*> capturers;
  InputFailures input_failures;
  std::vector<FakeInputStream*> streams;  // oldest first
  std::function<std::chrono::steady_clock::time_point()> clock = [] {
    return std::chrono::steady_clock::now();
  };
  std::vector<std::string> log;
  std::size_t mic_requests = 0;
  std::size_t server_connections = 0;
};

State& state();
// Held while a block or a buffer is handed to a callback, and while a stream
// or capturer is destroyed: so none is destroyed during its own callback.
std::mutex& delivery_mutex();

}  // namespace nemba::fake_capture
