#pragma once
// The live tap: the mixed microphone signal resampled to 16 kHz and published
// as events::pcm_frame every 100 ms (1600 samples), while anything listens.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/app_handle.h"
#include "recording/recording_flags.h"

namespace nemba {

inline constexpr std::uint32_t kTapRate = 16000;
inline constexpr std::size_t kTapFrameSamples = 1600;

// A float sample as a 16-bit PCM value: × 32767, clamped, truncated toward zero.
inline std::int16_t to_pcm16(float y) {
  float v = y * 32767.0f;
  if (!(v == v)) return 0;  // NaN
  if (v > 32767.0f) v = 32767.0f;
  if (v < -32768.0f) v = -32768.0f;
  return static_cast<std::int16_t>(v);
}

class PcmTap {
 public:
  // `app` may be null (nothing is published). Its listens() is asked on
  // every block: frames are resampled, encoded and emitted only while it is true.
  PcmTap(AppHandle* app, std::shared_ptr<const RecordingFlags> flags, std::uint32_t source_rate);

  void push(std::span<const float> samples);

 private:
  void publish_frame();

  AppHandle* app_;
  std::shared_ptr<const RecordingFlags> flags_;
  std::vector<std::int16_t> pending_;
  double position_ = 0.0;
  std::uint32_t source_rate_;
  std::vector<std::uint8_t> frame_bytes_;
  // Built once; each frame's text overwrites the string in place.
  nlohmann::json payload_;
};

}  // namespace nemba
