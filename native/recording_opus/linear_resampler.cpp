#include "recording_opus/linear_resampler.h"

#include <algorithm>
#include <cmath>

namespace nemba {
namespace {
double step_of(std::uint32_t source_rate) {
  return static_cast<double>(source_rate) / static_cast<double>(opus_rate);
}
}  // namespace

LinearResampler::LinearResampler(std::uint32_t source_rate)
    : source_rate_(source_rate), step_(step_of(source_rate)) {}

std::uint64_t LinearResampler::output_count(std::uint32_t source_rate, std::uint64_t input_count) {
  if (input_count == 0 || source_rate == 0) return 0;
  return static_cast<std::uint64_t>(std::ceil(static_cast<double>(input_count) / step_of(source_rate)));
}

void LinearResampler::push(std::span<const std::int16_t> input, std::vector<std::int16_t>& out) {
  if (input.empty() || source_rate_ == 0) return;
  // Input index block_start is input[0]; index block_start - 1 is last_sample_.
  const std::uint64_t block_start = received_;
  const std::uint64_t available = received_ + input.size();
  auto sample = [&](std::uint64_t index) -> double {
    return index < block_start ? last_sample_ : input[static_cast<std::size_t>(index - block_start)];
  };
  for (;;) {
    double pos = static_cast<double>(next_output_) * step_;
    auto j = static_cast<std::uint64_t>(std::floor(pos));
    // Beyond this the output needs input not yet pushed, or is past the last
    // input sample, which only the end of the input tells.
    if (j + 1 >= available) break;
    double a = sample(j);
    double b = sample(j + 1);
    double v = std::clamp(a + (b - a) * (pos - static_cast<double>(j)), -32768.0, 32767.0);
    out.push_back(static_cast<std::int16_t>(v));  // truncates toward zero
    ++next_output_;
  }
  received_ = available;
  last_sample_ = input.back();
}

void LinearResampler::finish(std::vector<std::int16_t>& out) {
  // Every output position left lies on or past the last input sample, which it repeats.
  const std::uint64_t total = output_count(source_rate_, received_);
  for (; next_output_ < total; ++next_output_) out.push_back(last_sample_);
}

std::vector<std::int16_t> resample_linear_mono(std::span<const std::int16_t> samples,
                                               std::uint32_t source_rate) {
  LinearResampler resampler(source_rate);
  std::vector<std::int16_t> out;
  out.reserve(static_cast<std::size_t>(LinearResampler::output_count(source_rate, samples.size())));
  resampler.push(samples, out);
  resampler.finish(out);
  return out;
}

}  // namespace nemba
