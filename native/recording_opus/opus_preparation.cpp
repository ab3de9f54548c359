/*
 * Encodes a WAV into Ogg Opus while a recorder is still appending to it. begin() opens the WAV and
 * an unnamed Ogg file and starts a stream whose pages go through write_page, which records each
 * page's offset and size. follow() and finish() read whole 16-bit samples from the WAV by position
 * and push them into the stream. finish() checks that the file has not changed, encodes up to the
 * header's data length, closes the stream and restamps every page with the final serial.
 * mismatch() and commit() then decide whether to put the file under its Ogg name, and do it.
 */
#include "recording_opus/opus_preparation.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fmt/format.h>

#include "lib/os_error.h"
#include "lib/positioned_io.h"
#include "recording_opus/ogg_crc.h"
#include "recording_opus/opus_compressor.h"
#include "recording_opus/opus_headers.h"

namespace nemba {
namespace {

// Pages carry serial 0 until finish() knows the WAV's final modification time; when that time maps
// to 0 as well, no rewrite is needed.
constexpr std::uint32_t provisional_serial = 0;
constexpr std::size_t read_block_samples = 16 * opus_frame_samples;
// Where the serial and the checksum sit in an Ogg page header.
constexpr std::size_t serial_offset = 14;
constexpr std::size_t checksum_offset = 22;

// Little-endian 32-bit read, used for the rate and data-length fields of the WAV header.
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void put_le32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

Result<std::unique_ptr<OpusPreparation>> OpusPreparation::begin(const std::filesystem::path& wav,
                                                                std::uint32_t sample_rate,
                                                                std::uint64_t data_offset) {
  if (sample_rate == 0) return fail("the WAV's sample rate is 0 Hz");
  UniqueFd wav_fd(::open(wav.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!wav_fd) return fail(fmt::format("open the WAV: {}", os_error_text(errno)));
  auto encoder = make_recording_encoder();
  if (!encoder) return Error{encoder.error()};
  const std::filesystem::path ogg_path = ogg_path_for(wav);
  auto file = OggOutputFile::create_unnamed(ogg_path);
  if (!file) return fail(fmt::format("create an unnamed file beside the WAV: {}", file.error()));

  std::unique_ptr<OpusPreparation> prepared(
      new OpusPreparation(std::move(wav_fd), std::move(file).value(), ogg_path, sample_rate, data_offset));
  OpusPreparation* self = prepared.get();  // the object never moves: it lives behind the pointer
  // The page sink calls back into this object through `self`, which is why the object is built on
  // the heap before the stream begins.
  auto stream =
      OggOpusStream::begin(std::move(encoder).value(), sample_rate, provisional_serial,
                           [self](std::span<const std::uint8_t> page) { return self->write_page(page); });
  if (!stream) return Error{stream.error()};
  // stream_ is optional because the stream can only be made once the object exists to receive its
  // pages.
  prepared->stream_.emplace(std::move(stream).value());
  return prepared;
}

OpusPreparation::OpusPreparation(UniqueFd wav, OggOutputFile file, std::filesystem::path ogg_path,
                                 std::uint32_t sample_rate, std::uint64_t data_offset)
    : wav_(std::move(wav)),
      file_(std::move(file)),
      ogg_path_(std::move(ogg_path)),
      sample_rate_(sample_rate),
      data_offset_(data_offset),
      bytes_(read_block_samples * 2),
      samples_(read_block_samples) {}

Result<void> OpusPreparation::write_page(std::span<const std::uint8_t> page) {
  if (auto r = file_.write(page); !r) return r;
  // Each page's offset and size are kept so that restamp() can find every page again; the first
  // page sits at offset 0.
  pages_.push_back(PageSpan{written_, static_cast<std::uint32_t>(page.size())});
  written_ += page.size();
  return {};
}

Result<std::size_t> OpusPreparation::read_samples(std::size_t count) {
  // At most one buffer, 46080 samples (16 frames of 2880), is read per call.
  count = std::min(count, samples_.size());
  // Two bytes per mono 16-bit sample: with data at 44 and 1000 samples read, the next read starts
  // at byte 2044.
  const std::uint64_t offset = data_offset_ + samples_read_ * 2;
  // The recorder appends to the file; what it holds up to its current end is final.
  auto read = read_up_to(wav_.get(), offset, bytes_.data(), count * 2);
  if (!read) return fail(fmt::format("read the WAV: {}", read.error()));
  const std::size_t got = read.value();
  const std::size_t whole = got / 2;  // half a sample is read again next time
  for (std::size_t i = 0; i < whole; ++i)
    samples_[i] = static_cast<std::int16_t>(bytes_[2 * i] | (bytes_[2 * i + 1] << 8));
  // An empty read pushes nothing and leaves samples_read_ at the last whole sample.
  if (whole > 0) {
    if (auto r = stream_->push(std::span<const std::int16_t>(samples_.data(), whole)); !r)
      return Error{r.error()};
    samples_read_ += whole;
  }
  return whole;
}

Result<std::size_t> OpusPreparation::follow(std::size_t limit) {
  // Once finished, the stream is closed and can take no more samples.
  if (final_stamp_) return fail("the encoding is finished");
  std::size_t total = 0;
  while (total < limit) {
    std::size_t want = std::min(limit - total, samples_.size());
    auto got = read_samples(want);
    if (!got) return Error{got.error()};
    total += got.value();
    // A short read means the WAV holds nothing more for now; the rest is taken on a later call.
    if (got.value() < want) break;
  }
  return total;
}

Result<void> OpusPreparation::finish(const FileStamp& at_stop) {
  // A second finish() after a successful one does nothing.
  if (final_stamp_) return {};
  // The stamp is checked before any reading, so samples from a file rewritten after the stop are
  // never encoded.
  if (file_stamp(wav_.get()) != at_stop) return fail("the WAV changed after the recording stopped");
  // The header as the recorder left it: its rate (perhaps repaired) and the data's length.
  if (data_offset_ < 28) return fail("the WAV's header is too short");
  // data_offset_ is at least 28 here, enough to hold the rate field at bytes 24 to 27.
  std::vector<std::uint8_t> header(data_offset_);
  if (auto r = read_exact(wav_.get(), 0, header.data(), header.size()); !r)
    return fail(fmt::format("read the WAV's header: {}", r.error()));
  const std::uint32_t rate = le32(header.data() + 24);
  if (rate != sample_rate_)
    return fail(fmt::format("the WAV's header rate is now {} Hz, not {} Hz", rate, sample_rate_));
  // The data chunk's length is read from the four bytes just before the samples; 88200 bytes make
  // 44100 samples.
  const std::uint64_t data_bytes = le32(header.data() + data_offset_ - 4);
  const std::uint64_t total = data_bytes / 2;
  // Samples already pushed cannot be taken back, so a header that now declares fewer ends the
  // encoding.
  if (total < samples_read_) return fail("the WAV holds fewer samples than were encoded");
  while (samples_read_ < total) {
    auto got = read_samples(
        static_cast<std::size_t>(std::min<std::uint64_t>(total - samples_read_, samples_.size())));
    if (!got) return Error{got.error()};
    // A zero read means the file is shorter than its header says; without this check the loop
    // would never end.
    if (got.value() == 0) return fail("the WAV ends before its data does");
  }
  if (auto r = stream_->finish(); !r) return r;

  // The file is stamped again after the last read, so a write made during encoding is caught too.
  auto stamp = file_stamp(wav_.get());
  if (stamp != at_stop) return fail("the WAV changed after the recording stopped");
  const std::uint32_t serial = ogg_serial_from_mtime(stamp->modified_sec);
  if (serial != provisional_serial) {
    if (auto r = restamp(serial); !r) return fail(fmt::format("stamp the serial: {}", r.error()));
  }
  // Set only at the very end: until then follow() keeps working, and mismatch() and commit() treat
  // the encoding as unfinished.
  final_stamp_ = *stamp;
  final_data_bytes_ = data_bytes;
  return {};
}

// Rewrites each recorded page in place: the serial is set, the checksum field is zeroed, and the
// CRC is then taken over the whole page, as Ogg computes it.
Result<void> OpusPreparation::restamp(std::uint32_t serial) {
  std::vector<std::uint8_t> page;
  for (const PageSpan& span : pages_) {
    page.resize(span.size);
    if (auto r = file_.read_at(span.offset, page); !r) return r;
    put_le32(page.data() + serial_offset, serial);
    put_le32(page.data() + checksum_offset, 0);
    put_le32(page.data() + checksum_offset, ogg_crc(page));
    // The serial, the sequence number (unchanged) and the checksum: 12 bytes.
    if (auto r = file_.write_at(span.offset + serial_offset, std::span(page).subspan(serial_offset, 12)); !r)
      return r;
  }
  return {};
}

std::optional<std::string> OpusPreparation::mismatch(const WavHeader& header, const FileStamp& stamp,
                                                     const std::filesystem::path& ogg_path) const {
  if (!final_stamp_) return "the recording had not stopped";
  if (ogg_path != ogg_path_) return "it is written elsewhere";
  if (stamp != *final_stamp_) return "the WAV changed after the recording stopped";
  // The header must describe exactly what was encoded: the same data start, the same final length
  // and the same rate.
  if (header.data_offset != data_offset_ || header.data_bytes != final_data_bytes_ ||
      header.sample_rate != sample_rate_)
    return "the WAV's header does not describe the samples encoded";
  return std::nullopt;
}

Result<void> OpusPreparation::commit() {
  // An unfinished encoding, whose stream is still open, is never put in place.
  if (!final_stamp_) return fail("the encoding is not finished");
  return file_.commit();
}

}  // namespace nemba
