#include "linear_resampler.h"

#include <algorithm>
#include <cmath>

namespace nemba {

LinearResampler::LinearResampler(std::uint32_t source_rate, std::uint64_t input_count)
    : step_(static_cast<double>(source_rate) / static_cast<double>(opus_rate)),
      input_count_(input_count),
      output_count_(input_count == 0 || source_rate == 0
                        ? 0
                        : static_cast<std::uint64_t>(std::ceil(static_cast<double>(input_count) / step_))) {}

void LinearResampler::push(std::span<const std::int16_t> input, std::vector<std::int16_t>& out) {
  if (input.empty()) return;
  // Input index block_start is input[0]; index block_start - 1 is last_sample_.
  const std::uint64_t block_start = received_;
  const std::uint64_t available = received_ + input.size();
  auto sample = [&](std::uint64_t index) -> double {
    return index < block_start ? last_sample_ : input[static_cast<std::size_t>(index - block_start)];
  };
  while (next_output_ < output_count_) {
    double pos = static_cast<double>(next_output_) * step_;
    auto j = static_cast<std::uint64_t>(std::floor(pos));
    std::int16_t value;
    if (j + 1 < input_count_) {
      if (j + 1 >= available) break;  // needs input not yet pushed
      double a = sample(j);
      double b = sample(j + 1);
      double v = std::clamp(a + (b - a) * (pos - static_cast<double>(j)), -32768.0, 32767.0);
      value = static_cast<std::int16_t>(v);  // truncates toward zero
    } else {
      if (available < input_count_) break;  // the last input sample has not arrived
      value = static_cast<std::int16_t>(sample(input_count_ - 1));
    }
    out.push_back(value);
    ++next_output_;
  }
  received_ = available;
  last_sample_ = input.back();
}

std::vector<std::int16_t> resample_linear_mono(std::span<const std::int16_t> samples,
                                               std::uint32_t source_rate) {
  LinearResampler resampler(source_rate, samples.size());
  std::vector<std::int16_t> out;
  out.reserve(static_cast<std::size_t>(resampler.output_count()));
  resampler.push(samples, out);
  return out;
}

}  // namespace nemba
