/*
 * Checks the linear resampler to 48 kHz: the output counts and interpolated values for short
 * inputs, and that feeding the input in blocks of any size through push and finish gives the same
 * samples as resampling the whole buffer at once.
 */
#include "recording_opus/linear_resampler.h"

#include <random>

#include <gtest/gtest.h>

namespace nemba {
namespace {

TEST(LinearResampler, LengthsAndValues) {
  // Each expected count agrees with rounding n × 48000 / rate up: one sample at 44100 Hz gives
  // 1.09, so 2; five samples at 96000 Hz give 2.5, so 3.
  EXPECT_EQ(LinearResampler::output_count(44100, 44100), 48000u);
  EXPECT_EQ(LinearResampler::output_count(44100, 1), 2u);
  EXPECT_EQ(LinearResampler::output_count(16000, 3), 9u);
  EXPECT_EQ(LinearResampler::output_count(96000, 5), 3u);

  // Step 1/3: two interpolated samples between neighbours, then the last sample repeated;
  // 300 - 600 * (5/3 - 1) lands just above -100 in double precision and truncates to -99.
  const std::vector<std::int16_t> input = {0, 300, -300};
  EXPECT_EQ(resample_linear_mono(input, 16000),
            (std::vector<std::int16_t>{0, 100, 200, 300, 100, -99, -300, -300, -300}));
  // Truncation toward zero on both sides; step 2 takes every other sample.
  EXPECT_EQ(resample_linear_mono(std::vector<std::int16_t>{0, 1, -1}, 24000),
            (std::vector<std::int16_t>{0, 0, 1, 0, -1, -1}));
  EXPECT_EQ(resample_linear_mono(std::vector<std::int16_t>{1, 2, 3, 4, 5}, 96000),
            (std::vector<std::int16_t>{1, 3, 5}));
  EXPECT_EQ(resample_linear_mono(std::vector<std::int16_t>{-32768, 32767}, 24000),
            (std::vector<std::int16_t>{-32768, 0, 32767, 32767}));
  EXPECT_EQ(resample_linear_mono(std::vector<std::int16_t>{7}, 44100), (std::vector<std::int16_t>{7, 7}));
}

TEST(LinearResampler, BlocksOfAnySizeGiveTheSameSamples) {
  // A fixed seed gives the same 20011 random samples on every run, so a failure can be repeated.
  std::mt19937 random(3);
  std::vector<std::int16_t> input(20011);
  for (auto& s : input) s = static_cast<std::int16_t>(random());
  for (std::uint32_t rate : {8000u, 22050u, 44100u, 47999u, 96000u}) {
    auto whole = resample_linear_mono(input, rate);
    ASSERT_EQ(whole.size(), LinearResampler::output_count(rate, input.size()));
    // Neither 7 nor 4096 divides 20011, so the last block is short (5 and 3627 samples), and min
    // keeps it inside the input.
    for (std::size_t block : {1u, 7u, 4096u}) {
      LinearResampler resampler(rate);
      std::vector<std::int16_t> streamed;
      for (std::size_t at = 0; at < input.size(); at += block) {
        std::size_t n = std::min(block, input.size() - at);
        resampler.push(std::span(input).subspan(at, n), streamed);
      }
      // The streamed output is compared only after finish, which ends the stream as
      // resample_linear_mono does for the whole buffer.
      resampler.finish(streamed);
      EXPECT_EQ(streamed, whole) << rate << " in blocks of " << block;
    }
  }
}

}  // namespace
}  // namespace nemba
