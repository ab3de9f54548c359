#pragma once
// Feeds the microphone callback the system audio that arrived since its last
// block, resampled to the microphone rate and turned down by the mix gain.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "system_audio/system_audio_capture.h"

namespace nemba {

inline constexpr float kSystemAudioGain = 0.85f;
// How much system audio the mixer holds back before it plays any out, and
// again after the queue ran dry. The system stream reaches us on a thread of
// its own, in bursts that do not line up with the microphone's blocks; on a
// busy machine that thread may fall behind the microphone's by more than a
// tenth of a second. Without a reserve every late burst would leave a gap of
// silence, and the system audio would run late by as much from then on.
// With it, the system audio runs this much behind the microphone.
inline constexpr std::uint32_t kSystemReserveMs = 150;

// A fixed-size queue of the newest samples: pushing onto a full queue drops
// the oldest. Allocates only when built.
class SampleRing {
 public:
  explicit SampleRing(std::size_t capacity) : storage_(capacity == 0 ? 1 : capacity) {}
  void push(float value);
  void push(std::span<const float> values);
  // Appends up to `count` of the oldest samples to `out`, each × `gain`, and
  // removes them; answers how many there were.
  std::size_t pop_into(std::vector<float>& out, std::size_t count, float gain);
  std::size_t size() const { return size_; }

 private:
  std::size_t wrapped(std::size_t index) const {
    return index >= storage_.size() ? index - storage_.size() : index;
  }

  std::vector<float> storage_;
  std::size_t head_ = 0;  // oldest
  std::size_t size_ = 0;
};

class SystemMixer {
 public:
  // `max_queued` is two seconds at the microphone rate; the reserve is
  // kSystemReserveMs at that rate.
  SystemMixer(std::shared_ptr<CaptureSlot> slot, std::uint32_t target_rate);

  // Replaces `out` with exactly `frames` system-audio samples for this block:
  // silence while the reserve builds, queued audio from then on until the
  // queue runs dry.
  void fill(std::vector<float>& out, std::size_t frames);

  std::size_t queued() const { return queue_.size(); }
  std::size_t reserve() const { return reserve_; }

 private:
  void take_new_audio();

  SampleRing queue_;
  std::shared_ptr<CaptureSlot> capture_;
  std::vector<float> batch_;  // swapped with the capture's buffer on each drain
  double position_ = 0.0;
  std::uint32_t target_rate_;
  std::size_t reserve_;
  bool playing_ = false;  // false while the reserve builds
};

}  // namespace nemba
