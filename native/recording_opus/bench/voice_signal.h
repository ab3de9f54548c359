#pragma once
// A voice-like signal for the benchmarks, at 48 kHz: a gliding pitch with
// harmonics, syllable-rate swells, pauses and a little noise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace nemba::bench {

class VoiceSignal {
 public:
  std::int16_t next() {
    double t = static_cast<double>(index_++) / 48000.0;
    double pitch = 140.0 + 40.0 * std::sin(2 * M_PI * 0.3 * t);
    phase_ += 2 * M_PI * pitch / 48000.0;
    double swell = std::max(0.0, std::sin(2 * M_PI * 4.0 * t)) * (std::fmod(t, 7.0) < 5.5 ? 1.0 : 0.0);
    double v = swell * (6000 * std::sin(phase_) + 3000 * std::sin(2 * phase_) + 1500 * std::sin(3 * phase_)) +
               gauss_(noise_);
    return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
  }

 private:
  std::uint64_t index_ = 0;
  double phase_ = 0;
  std::mt19937 noise_{1};
  std::normal_distribution<double> gauss_{0.0, 300.0};
};

}  // namespace nemba::bench
