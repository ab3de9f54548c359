#pragma once
// Linear resampling of a mono recording to 48000 Hz. Positions come from the
// output index over the whole recording, so feeding the input in blocks of
// any size gives the same samples as one pass over all of it.
#include <cstdint>
#include <span>
#include <vector>

namespace nemba {

constexpr std::uint32_t opus_rate = 48000;

class LinearResampler {
 public:
  // input_count: the number of input samples that will be pushed in all.
  LinearResampler(std::uint32_t source_rate, std::uint64_t input_count);

  // ceil(input_count / (source_rate / 48000)).
  std::uint64_t output_count() const { return output_count_; }

  // Takes the next input samples and appends every output sample they decide.
  void push(std::span<const std::int16_t> input, std::vector<std::int16_t>& out);

 private:
  double step_;
  std::uint64_t input_count_;
  std::uint64_t output_count_;
  std::uint64_t next_output_ = 0;
  std::uint64_t received_ = 0;    // input samples pushed so far
  std::int16_t last_sample_ = 0;  // input sample received_ - 1
};

// The whole recording at once: the same samples the streaming form gives.
std::vector<std::int16_t> resample_linear_mono(std::span<const std::int16_t> samples,
                                               std::uint32_t source_rate);

}  // namespace nemba
