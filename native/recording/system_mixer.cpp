#include "system_mixer.h"

#include <algorithm>
#include <cmath>

namespace nemba {

void SampleRing::push(float value) {
  std::size_t capacity = storage_.size();
  if (size_ == capacity) {
    storage_[head_] = value;
    head_ = (head_ + 1) % capacity;
    return;
  }
  storage_[(head_ + size_) % capacity] = value;
  ++size_;
}

bool SampleRing::pop(float& value) {
  if (size_ == 0) return false;
  value = storage_[head_];
  head_ = (head_ + 1) % storage_.size();
  --size_;
  return true;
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
    std::unique_lock lock(capture_->mutex, std::try_to_lock);
    if (!lock.owns_lock() || !capture_->capture) return;
    rate = capture_->capture->drain_into(batch_);
  }
  std::size_t m = batch_.size();
  if (m == 0 || rate == 0 || target_rate_ == 0) return;
  double step = static_cast<double>(rate) / target_rate_;
  double p = position_;
  while (p < static_cast<double>(m)) {
    auto i = static_cast<std::size_t>(std::floor(p));
    float a = batch_[i];
    float b = i + 1 < m ? batch_[i + 1] : a;
    queue_.push(a + (b - a) * static_cast<float>(p - static_cast<double>(i)));
    p += step;
  }
  position_ = std::max(0.0, p - static_cast<double>(m));
}

void SystemMixer::fill(std::vector<float>& out, std::size_t frames) {
  out.clear();
  take_new_audio();
  if (!playing_ && queue_.size() >= reserve_) playing_ = true;
  for (std::size_t k = 0; k < frames; ++k) {
    float value = 0.0f;
    if (playing_ && !queue_.pop(value)) playing_ = false;  // ran dry: build the reserve again
    out.push_back(playing_ ? value * kSystemAudioGain : 0.0f);
  }
}

}  // namespace nemba
