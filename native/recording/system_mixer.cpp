/*
 * Brings captured system audio to the recording's rate and hands it out in blocks of a fixed size.
 * fill takes whatever the capture slot holds without waiting and resamples it by linear
 * interpolation. The result goes into a ring of two seconds that drops its oldest samples when
 * full. Output comes from the ring only after a reserve has built up, and any shortfall is padded
 * with silence.
 */
#include "recording/system_mixer.h"

#include <algorithm>
#include <cmath>

namespace nemba {

void SampleRing::push(float value) {
  // When the ring is full, the oldest sample is overwritten and head moves past it.
  if (size_ == storage_.size()) {
    storage_[head_] = value;
    head_ = wrapped(head_ + 1);
    return;
  }
  storage_[wrapped(head_ + size_)] = value;
  ++size_;
}

void SampleRing::push(std::span<const float> values) {
  const std::size_t capacity = storage_.size();
  // A batch as large as the ring keeps only its last `capacity` samples.
  if (values.size() >= capacity) {
    std::copy(values.end() - static_cast<std::ptrdiff_t>(capacity), values.end(), storage_.begin());
    head_ = 0;
    size_ = capacity;
    return;
  }
  if (size_ + values.size() > capacity) {
    const std::size_t dropped = size_ + values.size() - capacity;
    head_ = wrapped(head_ + dropped);
    size_ -= dropped;
  }
  const std::size_t tail = wrapped(head_ + size_);
  // Copies up to the end of storage, then wraps the rest to the front.
  const std::size_t first = std::min(values.size(), capacity - tail);
  std::copy_n(values.begin(), first, storage_.begin() + static_cast<std::ptrdiff_t>(tail));
  std::copy(values.begin() + static_cast<std::ptrdiff_t>(first), values.end(), storage_.begin());
  size_ += values.size();
}

std::size_t SampleRing::pop_into(std::vector<float>& out, std::size_t count, float gain) {
  const std::size_t taken = std::min(count, size_);
  for (std::size_t left = taken; left > 0;) {
    const std::size_t run = std::min(left, storage_.size() - head_);
    const float* from = storage_.data() + head_;
    for (std::size_t k = 0; k < run; ++k) out.push_back(from[k] * gain);
    head_ = wrapped(head_ + run);
    left -= run;
  }
  size_ -= taken;
  return taken;
}

SystemMixer::SystemMixer(std::shared_ptr<CaptureSlot> slot, std::uint32_t target_rate)
    : queue_(2 * static_cast<std::size_t>(target_rate)),
      capture_(std::move(slot)),
      target_rate_(target_rate),
      reserve_(std::max<std::size_t>(1, static_cast<std::size_t>(target_rate) * kSystemReserveMs / 1000)) {
  batch_.reserve(kSinkCapacity);
}

void SystemMixer::take_new_audio() {
  std::uint32_t rate = 0;
  {
    // If the capture side holds the mutex, nothing is taken now; that audio is taken on a later
    // call.
    std::unique_lock lock(capture_->mutex, std::try_to_lock);
    if (!lock.owns_lock() || !capture_->capture) return;
    rate = capture_->capture->drain_into(batch_);
  }
  std::size_t m = batch_.size();
  if (m == 0 || rate == 0 || target_rate_ == 0) return;
  if (rate == target_rate_ && position_ == 0.0) {
    // Same rate: every sample as it is, and the position stays at 0.
    queue_.push(batch_);
    return;
  }
  // For example, capturing at 48000 into 16000 gives a step of 3, so every third sample is taken;
  // position_ carries how far p ran past the batch end into the next batch.
  double step = static_cast<double>(rate) / target_rate_;
  double p = position_;
  while (p < static_cast<double>(m)) {
    auto i = static_cast<std::size_t>(std::floor(p));
    float a = batch_[i];
    // The batch's last sample has no neighbour yet, so it is held.
    float b = i + 1 < m ? batch_[i + 1] : a;
    queue_.push(a + (b - a) * static_cast<float>(p - static_cast<double>(i)));
    p += step;
  }
  position_ = std::max(0.0, p - static_cast<double>(m));
}

void SystemMixer::fill(std::vector<float>& out, std::size_t frames) {
  out.clear();
  take_new_audio();
  // Output starts only once reserve_ samples are queued, and a block that comes up short stops it
  // again until the reserve has refilled.
  if (!playing_ && queue_.size() >= reserve_) playing_ = true;
  if (playing_ && queue_.pop_into(out, frames, kSystemAudioGain) < frames)
    playing_ = false;  // ran dry: build the reserve again
  out.resize(frames, 0.0f);
}

}  // namespace nemba
