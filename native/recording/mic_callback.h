#pragma once
// The real-time end of the recorder: per microphone block, mix in system
// audio, write the WAV samples, note loud blocks and feed the live tap.
// Locks held by other threads are only ever tried, never waited for.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording/pcm_tap.h"
#include "recording/recording_flags.h"
#include "recording/system_mixer.h"

namespace nemba {

// Peak on the 0 to 32767 scale from which a block counts as sound.
inline constexpr std::uint32_t kLoudPeak = 185;
inline constexpr std::size_t kBlockCapacity = 4096;

struct CaptureCallbackState {
  CaptureCallbackState(PcmTap tap_, std::optional<SystemMixer> mixer_,
                       std::shared_ptr<WriterState> writer_state_, std::shared_ptr<RecordingFlags> flags_,
                       std::uint64_t generation_, std::size_t channels_);

  PcmTap tap;
  std::vector<float> system_block;
  std::vector<float> mixed_block;
  std::optional<SystemMixer> mixer;
  std::shared_ptr<WriterState> writer_state;
  std::shared_ptr<RecordingFlags> flags;
  std::uint64_t generation;  // of the recording this state belongs to
  std::size_t channels;      // 0 is taken as 1
};

inline float sample_to_float(float s) { return s; }
inline float sample_to_float(std::int16_t s) { return static_cast<float>(s) / 32768.0f; }
inline float sample_to_float(std::uint16_t s) { return (static_cast<float>(s) - 32768.0f) / 32768.0f; }

// One block of `count` interleaved samples.
template <class Sample>
void on_mic_block(CaptureCallbackState& state, const Sample* samples, std::size_t count);

// Logs the stream's error and marks the recording's stream as faulted.
void on_stream_error(WriterState& writer_state, std::uint64_t generation, const std::string& description);

extern template void on_mic_block<float>(CaptureCallbackState&, const float*, std::size_t);
extern template void on_mic_block<std::int16_t>(CaptureCallbackState&, const std::int16_t*, std::size_t);
extern template void on_mic_block<std::uint16_t>(CaptureCallbackState&, const std::uint16_t*, std::size_t);

}  // namespace nemba
