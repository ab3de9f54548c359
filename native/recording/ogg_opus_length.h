#pragma once
// The length of an Ogg Opus recording, read from the stream itself: the
// granule position of its last page (in 48 kHz samples) less the pre-skip
// its header announces.
#include <cstdint>
#include <optional>

namespace nemba {

// Seconds of audio in the open file of `size` bytes; none unless it begins
// with an Opus header page and ends with a whole end-of-stream page.
std::optional<double> ogg_opus_seconds(int fd, std::uint64_t size);

}  // namespace nemba
