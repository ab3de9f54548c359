#pragma once
// The system-audio self test: record a short while and report what arrived.
#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace nemba {

struct SystemAudioSelfTest {
  bool available = false;
  bool started = false;
  bool permission_granted = false;
  std::uint64_t frames = 0;
  float peak = 0.0f;
  std::uint32_t sample_rate = 0;
  std::string message;
  std::string diagnostics;

  nlohmann::ordered_json to_json() const;
};

// The outcome text of a capture that started and collected `frames` samples.
std::string self_test_message(std::uint64_t frames, std::uint32_t sample_rate, float peak);

// Blocks for `listen` (1.8 seconds in the program).
SystemAudioSelfTest run_system_audio_self_test(
    std::chrono::milliseconds listen = std::chrono::milliseconds(1800));

}  // namespace nemba
