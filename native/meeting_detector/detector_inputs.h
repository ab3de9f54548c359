#pragma once
// What the detector reads and where it reports, as small interfaces: the
// running program gives it /proc, the sound server and the steady clock; the
// tests give it scripted readings.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"

namespace nemba::meeting_detector {

class ProcessList {
 public:
  virtual ~ProcessList() = default;
  // The name of every running process, read afresh.
  virtual std::vector<std::string> names() = 0;
};

class MicrophoneProbe {
 public:
  virtual ~MicrophoneProbe() = default;
  // Whether any program records from the default microphone; none when that
  // cannot be read.
  virtual std::optional<bool> in_use() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
};

class DetectorOutput {
 public:
  virtual ~DetectorOutput() = default;
  virtual void log(std::string_view line) = 0;
  // Delivery may fail unseen; the detector goes on as if it had arrived.
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace nemba::meeting_detector
