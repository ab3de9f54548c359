#pragma once
// The check of a finished WAV file's header rate against the rate at which
// samples actually arrived, and the in-place repair of the header.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "lib/result.h"

namespace nemba {

// The standard rate closest to `measured`; on a tie the lower one.
std::uint32_t nearest_standard_rate(double measured);

// The rate the header should carry instead of `header_rate`, or none when it
// is to be kept (too little audio to judge, or the measured rate is close).
std::optional<std::uint32_t> corrected_rate(std::uint32_t header_rate, std::uint64_t samples,
                                            double active_secs);

// Writes `rate` and the matching byte rate into the header; the samples are
// left alone. Errors: "open: {}", "seek: {}", "read block_align: {}",
// "write rate: {}", "write byte_rate: {}".
Result<void> rewrite_wav_sample_rate(const std::filesystem::path& path, std::uint32_t rate);

}  // namespace nemba
