/*
 * Opens a WAV file and reads its samples. open takes a descriptor, stamps it with fstat, and
 * parse_header walks the RIFF chunks from byte 12 to the data chunk, filling a WavHeader from the
 * fmt chunk on the way. data_bytes_held then decides how much data the file really holds when the
 * writer never updated its sizes. read_i16 reads positioned blocks from the data offset, counting
 * samples_read_ so successive calls continue the stream and stop at sample_count.
 */
#include "recording/wav_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "lib/os_error.h"
#include "lib/positioned_io.h"
#include "recording/recording_path_guard.h"

namespace nemba {
namespace {

// Format tags as read from the fmt chunk; an extensible file carries its real tag in the
// sub-format field.
constexpr std::uint16_t format_pcm = 1;
constexpr std::uint16_t format_float = 3;
constexpr std::uint16_t format_extensible = 0xFFFE;

// Little-endian decoders over raw bytes; each caller has already read enough bytes.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A recording's writer brings the RIFF and data sizes up to date together
// every few seconds; until its first update both are 0. When both chunks end
// at the same place, or both sizes are still 0, and the file goes on past the
// data, the writer stopped before its last update (a crash, a power cut): the
// samples then run to the end of the file, in whole frames.
std::uint64_t data_bytes_held(const WavHeader& header, std::uint64_t riff_end, std::uint64_t file_size) {
  // Example: data at byte 44 with 6 bytes ends at 50. If the RIFF size also ends at 50 and the
  // file is 55 bytes, held is 11, and whole 2-byte frames give 10.
  const std::uint64_t data_end = header.data_offset + header.data_bytes;
  // riff_end is 8 exactly when the RIFF size field is 0.
  const bool never_updated = riff_end == 8 && header.data_bytes == 0;
  // A data chunk that ends before the RIFF end has something after it and keeps its stated size,
  // as does any file no longer than the stated data.
  if ((data_end != riff_end && !never_updated) || file_size <= data_end) return header.data_bytes;
  // Never 0: parse_header rejects zero channels, and bits that are not a nonzero multiple of 8,
  // before it accepts any data chunk.
  const std::uint64_t frame = std::uint64_t{header.channels} * (header.bits_per_sample / 8);
  const std::uint64_t held = file_size - header.data_offset;
  return held - held % frame;
}

Result<WavHeader> parse_header(int fd, std::uint64_t file_size) {
  std::array<std::uint8_t, 12> riff{};
  if (auto r = read_exact(fd, 0, riff.data(), riff.size()); !r) return Error{r.error()};
  if (std::memcmp(riff.data(), "RIFF", 4) != 0) return fail("no RIFF tag found");
  if (std::memcmp(riff.data() + 8, "WAVE", 4) != 0) return fail("no WAVE tag found");
  // The RIFF size excludes its own 8-byte tag and size field.
  const std::uint64_t riff_end = std::uint64_t{le32(riff.data() + 4)} + 8;

  WavHeader header;
  bool have_format = false;
  std::uint64_t offset = 12;
  for (;;) {
    std::array<std::uint8_t, 8> chunk{};
    // Any failure to read a chunk header, end of file included, is reported as the chunk that is
    // still missing.
    if (auto r = read_exact(fd, offset, chunk.data(), chunk.size()); !r) {
      return fail(have_format ? "no data chunk found" : "no fmt chunk found");
    }
    std::uint32_t size = le32(chunk.data() + 4);
    offset += 8;
    if (std::memcmp(chunk.data(), "fmt ", 4) == 0) {
      if (size < 16) return fail(fmt::format("fmt chunk of {} bytes is too short", size));
      std::array<std::uint8_t, 40> format{};
      // Reads at most 40 bytes, the extensible layout; the offset step at the end of the loop
      // skips the tail of a larger chunk.
      std::size_t wanted = std::min<std::size_t>(size, format.size());
      if (auto r = read_exact(fd, offset, format.data(), wanted); !r) return Error{r.error()};
      std::uint16_t tag = le16(format.data());
      header.channels = le16(format.data() + 2);
      header.sample_rate = le32(format.data() + 4);
      // Offsets 2, 4 and 14 hold channels, sample rate and bits per sample; byte rate and block
      // align are not read.
      header.bits_per_sample = le16(format.data() + 14);
      if (tag == format_extensible) {
        if (size < 40) return fail("extensible fmt chunk is too short");
        // 24 = 16 base bytes + 2 for the extension size + 2 for valid bits + 4 for the channel
        // mask.
        tag = le16(format.data() + 24);  // the sub-format GUID begins with the format tag
      }
      if (tag == format_pcm) {
        header.kind = WavSampleKind::integer;
      } else if (tag == format_float) {
        header.kind = WavSampleKind::floating;
      } else {
        return fail(fmt::format("unsupported WAV format tag {}", tag));
      }
      if (header.channels == 0) return fail("no channels");
      if (header.bits_per_sample == 0 || header.bits_per_sample % 8 != 0)
        return fail(fmt::format("unsupported bits per sample {}", header.bits_per_sample));
      have_format = true;
    } else if (std::memcmp(chunk.data(), "data", 4) == 0) {
      if (!have_format) return fail("no fmt chunk found before the data chunk");
      header.data_offset = offset;
      // The stated size is stored first because data_bytes_held reads it.
      header.data_bytes = size;
      header.data_bytes = data_bytes_held(header, riff_end, file_size);
      return header;
    }
    // The offset is 64-bit, so adding a 32-bit size plus padding cannot wrap.
    offset += size + (size & 1u);  // chunks are padded to an even length
  }
}

}  // namespace

// Returns nullopt with errno left as fstat set it, which open then reports.
std::optional<FileStamp> file_stamp(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::uint64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                   static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

const char* sample_kind_name(WavSampleKind kind) { return kind == WavSampleKind::floating ? "Float" : "Int"; }

std::uint64_t WavHeader::sample_count() const {
  // Below 8 bits the byte width would be 0, so the division is never reached.
  if (bits_per_sample < 8) return 0;
  return data_bytes / (bits_per_sample / 8);
}

Result<WavReader> WavReader::open(const std::filesystem::path& path) {
  auto opened = open_file_for_reading(path);
  if (!opened) return Error{opened.error()};
  UniqueFd fd = std::move(opened).value();
  auto stamp = file_stamp(fd.get());
  // Reports the errno left by the failed fstat.
  if (!stamp) return fail(os_error_text(errno));
  // The file size from the stamp lets parse_header count samples beyond sizes the writer never
  // updated.
  auto header = parse_header(fd.get(), stamp->size);
  if (!header) return Error{header.error()};
  return WavReader(std::move(fd), header.value(), *stamp);
}

WavReader::WavReader(UniqueFd fd, WavHeader header, FileStamp stamp)
    : fd_(std::move(fd)), header_(header), stamp_(stamp) {}

Result<std::size_t> WavReader::read_i16(std::span<std::int16_t> out) {
  if (header_.bits_per_sample != 16 || header_.kind != WavSampleKind::integer)
    return fail("the file does not hold 16-bit integer samples");
  // left cannot wrap, because samples_read_ only grows by counts capped at what was left.
  std::uint64_t left = header_.sample_count() - samples_read_;
  std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, out.size()));
  if (count == 0) return std::size_t{0};
  // Reads raw bytes into the caller's buffer and converts each pair in place; sample i's two bytes
  // sit exactly in out[i]'s slot, so no copy is needed.
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
  // Reads at the next unread sample, so no seek is needed between calls; a failed read leaves
  // samples_read_ unchanged.
  if (auto r = read_exact(fd_.get(), header_.data_offset + samples_read_ * 2, bytes, count * 2); !r)
    return Error{r.error()};
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::int16_t>(le16(bytes + 2 * i));
  samples_read_ += count;
  return count;
}

}  // namespace nemba
