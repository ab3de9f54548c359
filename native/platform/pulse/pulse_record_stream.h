#pragma once
// A record stream on its own connection, opened step by step so that a
// caller can tell which step failed. Data and failure handlers run on the
// connection's thread, one at a time; none runs once the destructor returned.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/pulse/pulse_connection.h"

namespace nemba::platform::pulse {

class RecordStream {
 public:
  struct Handlers {
    // One chunk of whole frames in the stream's format; `latency` is how long
    // ago its first frame was captured (0 while the server has not told).
    std::function<void(const void* data, std::size_t bytes, std::chrono::microseconds latency)> on_data;
    // The stream died without being asked to (source gone, server gone).
    std::function<void(const std::string& description)> on_failure;
    // Recorded audio is missing: the stream has a hole.
    std::function<void()> on_lost;
  };

  explicit RecordStream(Handlers handlers);
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;
  ~RecordStream();

  // Each answers 0 or the server's error code.
  int connect(const char* thread_name);
  int create(const char* stream_name, const pa_sample_spec& sample_format);
  // `follow_moves` lets the stream be moved to another source. Fragments
  // last kFragmentMicroseconds, or hold `max_fragment_frames` when that is
  // fewer (0: no such bound).
  int start_recording(const std::string& source, bool start_corked, bool follow_moves,
                      std::size_t max_fragment_frames = 0);
  int wait_until_ready();
  int set_corked(bool corked);

  Connection& connection() { return connection_; }
  pa_stream* stream() const { return stream_; }

 private:
  static void on_state(pa_stream* stream, void* data);
  static void on_read(pa_stream* stream, std::size_t bytes, void* data);
  int context_error() const;

  Handlers handlers_;
  Connection connection_;
  pa_stream* stream_ = nullptr;
  bool ready_seen_ = false;  // on the loop thread: a failure after this is reported
};

// A short text for a server error code.
std::string error_text(int error);

}  // namespace nemba::platform::pulse
