/*
 * Turns each block of mixed float samples into 16 kHz PCM16 frames. push resamples by linear
 * interpolation into pending_, carrying the fractional read position across blocks in position_.
 * publish_frame packs each full 1600 samples low byte first, base64-encodes them into the reused
 * payload and emits it from the caller's thread.
 */
#include "recording/pcm_tap.h"

#include <algorithm>
#include <cmath>

#include "lib/base64.h"
#include "lib/event_names.h"

namespace nemba {

PcmTap::PcmTap(AppHandle* app, std::shared_ptr<const RecordingFlags> flags, std::uint32_t source_rate)
    : app_(app), flags_(std::move(flags)), source_rate_(source_rate) {
  pending_.reserve(2 * kTapFrameSamples);
  frame_bytes_.resize(kTapFrameSamples * 2);
  payload_ = nlohmann::json::object();
  // A frame's 3200 bytes encode to (3200 + 2) / 3 * 4 = 4268 characters, so the string starts at
  // that length.
  payload_["b64"] = std::string((kTapFrameSamples * 2 + 2) / 3 * 4, 'A');
}

void PcmTap::push(std::span<const float> samples) {
  std::size_t n = samples.size();
  // Here pending_ and position_ are kept, unlike the no-listener case below, which clears them.
  if (!flags_->is_recording.load() || flags_->is_paused.load() || n == 0) return;
  if (app_ == nullptr || !app_->listens(events::pcm_frame)) {
    // Nobody takes the frames: none is built, and a listener that comes
    // later gets whole frames from then on.
    pending_.clear();
    position_ = 0.0;
    return;
  }
  double step = static_cast<double>(source_rate_) / kTapRate;
  // A source rate of 0 gives step 0, which would never advance p, so nothing is built.
  if (!(step > 0.0)) return;
  double p = position_;
  // At 48 kHz the step is 3.0: a 481-sample block takes p = 0, 3, …, 480 (161 samples) and leaves
  // position_ = 483 - 481 = 2 for the next block.
  while (p < static_cast<double>(n)) {
    auto i = static_cast<std::size_t>(std::floor(p));
    float a = samples[i];
    // The last sample of the block has no successor here, so it is held instead of being
    // interpolated across blocks.
    float b = i + 1 < n ? samples[i + 1] : a;
    pending_.push_back(to_pcm16(a + (b - a) * static_cast<float>(p - static_cast<double>(i))));
    p += step;
  }
  position_ = std::max(0.0, p - static_cast<double>(n));
  while (pending_.size() >= kTapFrameSamples) publish_frame();
}

void PcmTap::publish_frame() {
  for (std::size_t k = 0; k < kTapFrameSamples; ++k) {
    // The cast keeps the two's-complement bits: -2 becomes 0xFFFE, written as FE then FF.
    auto v = static_cast<std::uint16_t>(pending_[k]);
    frame_bytes_[2 * k] = static_cast<std::uint8_t>(v);
    frame_bytes_[2 * k + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  pending_.erase(pending_.begin(), pending_.begin() + kTapFrameSamples);
  base64_encode_into(frame_bytes_, payload_["b64"].get_ref<std::string&>());
  try {
    app_->emit(events::pcm_frame, payload_);
  } catch (...) {
    // A frame that cannot be published is dropped; recording goes on.
  }
}

}  // namespace nemba
