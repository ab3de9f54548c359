/*
 * Compares a WAV header's sample rate with the rate at which samples arrived, and rewrites the
 * header's rate fields in place when they disagree. Writes loop over short writes and EINTR.
 */
#include "recording/header_repair.h"

#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "lib/os_error.h"
#include "lib/unique_fd.h"

namespace nemba {
namespace {

// Sorted ascending. Because nearest_standard_rate only replaces on a strictly smaller distance, a
// tie keeps the lower rate.
constexpr std::uint32_t kStandardRates[] = {8000, 11025, 16000, 22050, 24000, 44100, 48000};

Error io_error(const char* what) { return fail(fmt::format("{}: {}", what, os_error_text(errno))); }

Result<void> seek(int fd, off_t offset) {
  if (::lseek(fd, offset, SEEK_SET) < 0) return io_error("seek");
  return {};
}

Result<void> write_u32(int fd, std::uint32_t value, const char* what) {
  std::uint8_t bytes[4];
  // Least significant byte first, as WAV headers store their numbers.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  std::size_t done = 0;
  while (done < 4) {
    ssize_t n = ::write(fd, bytes + done, 4 - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return io_error(what);
    if (n == 0) return fail(fmt::format("{}: failed to write whole buffer", what));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::uint32_t nearest_standard_rate(double measured) {
  std::uint32_t best = kStandardRates[0];
  for (std::uint32_t rate : kStandardRates) {
    if (std::abs(measured - rate) < std::abs(measured - best)) best = rate;
  }
  return best;
}

std::optional<std::uint32_t> corrected_rate(std::uint32_t header_rate, std::uint64_t samples,
                                            double active_secs) {
  // Rejects zero counts and any duration of one second or less; the negated comparison also
  // rejects NaN.
  if (header_rate == 0 || samples == 0 || !(active_secs > 1.0)) return std::nullopt;
  double measured = static_cast<double>(samples) / active_secs;
  std::uint32_t nearest = nearest_standard_rate(measured);
  double ratio = measured / header_rate;
  // Example: header 48000, with 441000 samples over 10 s, gives a measured rate of 44100. The
  // ratio is 0.91875 and the nearest rate is 44100, so 44100 is returned. A measured 47000 keeps
  // the header, because its nearest rate is 48000.
  if (nearest == header_rate || (ratio >= 0.95 && ratio <= 1.05)) return std::nullopt;
  return nearest;
}

Result<void> rewrite_wav_sample_rate(const std::filesystem::path& path, std::uint32_t rate) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return io_error("open");

  // In the canonical 44-byte header, block_align sits at offset 32, the rate at 24, and the byte
  // rate right after the rate at 28.
  if (auto r = seek(fd.get(), 32); !r) return r;
  std::uint8_t align_bytes[2];
  std::size_t got = 0;
  while (got < 2) {
    ssize_t n = ::read(fd.get(), align_bytes + got, 2 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return io_error("read block_align");
    if (n == 0) return fail("read block_align: failed to fill whole buffer");
    got += static_cast<std::size_t>(n);
  }
  std::uint32_t block_align = align_bytes[0] | (align_bytes[1] << 8);
  // A zero block_align is treated as 1, so the byte rate is at least the rate.
  if (block_align == 0) block_align = 1;

  if (auto r = seek(fd.get(), 24); !r) return r;
  if (auto r = write_u32(fd.get(), rate, "write rate"); !r) return r;
  if (auto r = write_u32(fd.get(), rate * block_align, "write byte_rate"); !r) return r;
  return {};
}

}  // namespace nemba
