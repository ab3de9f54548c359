#pragma once
// Linear resampling of a mono recording to 48000 Hz. Positions come from the
// output index over the whole recording, so feeding the input in blocks of
// any size gives the same samples as one pass over all of it. The length of
// the recording need not be known until it ends: only the last output
// samples (those past the last input sample) depend on where it ends.
#include <cstdint>
#include <span>
#include <vector>

namespace nemba {

constexpr std::uint32_t opus_rate = 48000;

class LinearResampler {
 public:
  explicit LinearResampler(std::uint32_t source_rate);

  // ceil(input_count / (source_rate / 48000)): the output length of a recording.
  static std::uint64_t output_count(std::uint32_t source_rate, std::uint64_t input_count);

  // Takes the next input samples and appends every output sample they decide
  // whatever follows them.
  void push(std::span<const std::int16_t> input, std::vector<std::int16_t>& out);
  // The input has ended: appends the rest of the output.
  void finish(std::vector<std::int16_t>& out);

 private:
  std::uint32_t source_rate_;
  double step_;
  std::uint64_t next_output_ = 0;
  std::uint64_t received_ = 0;    // input samples pushed so far
  std::int16_t last_sample_ = 0;  // input sample received_ - 1
};

// The whole recording at once: the same samples the streaming form gives.
std::vector<std::int16_t> resample_linear_mono(std::span<const std::int16_t> samples,
                                               std::uint32_t source_rate);

}  // namespace nemba
