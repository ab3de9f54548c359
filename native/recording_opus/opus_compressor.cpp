#include "opus_compressor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "linear_resampler.h"
#include "ogg_output_file.h"
#include "ogg_page_writer.h"
#include "opus_encoder_handle.h"
#include "opus_headers.h"
#include "os_error.h"
#include "path_text.h"
#include "wav_reader.h"

namespace nemba {
namespace {

constexpr std::size_t read_block_samples = 16 * opus_frame_samples;
constexpr std::uint64_t packets_per_page = 16;

// Cuts the 48 kHz signal into 60 ms frames, encodes them and writes the pages.
class FrameEncoder {
 public:
  FrameEncoder(OpusEncoderHandle& encoder, OggPageWriter& pages, std::uint64_t total_samples)
      : encoder_(encoder),
        pages_(pages),
        full_frames_(total_samples / opus_frame_samples),
        rest_(total_samples % opus_frame_samples) {}

  Result<void> push(std::span<const std::int16_t> samples) {
    while (!samples.empty()) {
      std::size_t take = std::min(samples.size(), opus_frame_samples - filled_);
      std::copy_n(samples.begin(), take, frame_.begin() + static_cast<std::ptrdiff_t>(filled_));
      filled_ += take;
      samples = samples.subspan(take);
      if (filled_ == opus_frame_samples && frames_written_ < full_frames_) {
        if (auto r = write_full_frame(); !r) return r;
      }
    }
    return {};
  }

  // The zero-padded tail frame, when the signal does not end on a frame boundary.
  Result<void> finish() {
    if (rest_ == 0) return {};
    std::fill(frame_.begin() + static_cast<std::ptrdiff_t>(filled_), frame_.end(), std::int16_t{0});
    auto length = encoder_.encode(frame_, packet_);
    if (!length) return Error{length.error()};
    std::uint64_t granule = (full_frames_ + 1) * opus_frame_samples;
    if (auto r =
            pages_.write_packet(std::span(packet_).first(length.value()), PacketEnd::end_of_stream, granule);
        !r)
      return fail(fmt::format("ogg tail packet write failed: {}", r.error()));
    return {};
  }

 private:
  Result<void> write_full_frame() {
    auto length = encoder_.encode(frame_, packet_);
    if (!length) return Error{length.error()};
    std::uint64_t k = ++frames_written_;
    PacketEnd end = PacketEnd::normal;
    if (k == full_frames_ && rest_ == 0) {
      end = PacketEnd::end_of_stream;
    } else if (k % packets_per_page == 0) {
      end = PacketEnd::end_of_page;
    }
    filled_ = 0;
    if (auto r = pages_.write_packet(std::span(packet_).first(length.value()), end, k * opus_frame_samples);
        !r)
      return fail(fmt::format("ogg audio packet write failed: {}", r.error()));
    return {};
  }

  OpusEncoderHandle& encoder_;
  OggPageWriter& pages_;
  const std::uint64_t full_frames_;
  const std::uint64_t rest_;
  std::uint64_t frames_written_ = 0;
  std::array<std::int16_t, opus_frame_samples> frame_{};
  std::size_t filled_ = 0;
  std::array<std::uint8_t, opus_max_packet_bytes> packet_{};  // reused for every frame
};

// Input samples per read: below 48 kHz one block becomes more output samples,
// so the block shrinks until its output is about one full-size block again.
std::size_t input_block_samples(std::uint32_t rate) {
  if (rate >= opus_rate) return read_block_samples;
  return std::max<std::size_t>(1, read_block_samples * rate / opus_rate);
}

// Reads the data chunk in blocks, resamples when needed and feeds the frames.
Result<void> stream_audio(WavReader& wav, FrameEncoder& frames, std::uint64_t input_samples) {
  const std::uint32_t rate = wav.header().sample_rate;
  std::vector<std::int16_t> block(input_block_samples(rate));
  std::vector<std::int16_t> resampled;
  std::optional<LinearResampler> resampler;
  if (rate != opus_rate) {
    resampler.emplace(rate, input_samples);
    resampled.reserve(block.size() * opus_rate / rate + 2);
  }
  std::uint64_t read_total = 0;
  while (read_total < input_samples) {
    auto count = wav.read_i16(block);
    if (!count) return fail(fmt::format("WAV read failed: {}", count.error()));
    if (count.value() == 0) return fail("WAV read failed: unexpected end of file");
    read_total += count.value();
    std::span<const std::int16_t> samples(block.data(), count.value());
    if (resampler) {
      resampled.clear();
      resampler->push(samples, resampled);
      samples = resampled;
    }
    if (auto r = frames.push(samples); !r) return r;
  }
  return frames.finish();
}

}  // namespace

std::filesystem::path ogg_path_for(const std::filesystem::path& wav_path) {
  std::filesystem::path ogg = wav_path;
  ogg.replace_extension("ogg");
  return ogg;
}

Result<OpusCompression> compress_wav_to_opus(const std::filesystem::path& wav_path) {
  auto opened = WavReader::open(wav_path);
  if (!opened) return fail(fmt::format("failed to open WAV: {}", opened.error()));
  WavReader wav = std::move(opened).value();
  const WavHeader& header = wav.header();
  if (header.channels != 1)
    return fail(fmt::format("expected mono WAV, got {}-channel input", header.channels));
  if (header.bits_per_sample != 16 || header.kind != WavSampleKind::integer) {
    return fail(fmt::format("expected 16-bit PCM, got {}-bit {}", header.bits_per_sample,
                            sample_kind_name(header.kind)));
  }
  // Samples are streamed, so a data chunk that the file cannot hold is found here,
  // before anything is written.
  if (header.data_offset + header.data_bytes > wav.file_size()) {
    return fail(fmt::format(
        "WAV read failed: unexpected end of file (the data chunk holds {} bytes, the file ends {} bytes in)",
        header.data_bytes, wav.file_size() - header.data_offset));
  }
  const std::uint64_t input_samples = header.sample_count();
  if (input_samples == 0) return fail("WAV is empty (no audio samples)");
  const std::uint32_t rate = header.sample_rate;
  if (rate == 0) return fail("cannot resample a WAV whose sample rate is 0 Hz");
  const std::uint64_t total_samples =
      rate == opus_rate ? input_samples : LinearResampler(rate, input_samples).output_count();

  auto created = OpusEncoderHandle::create();
  if (!created) return Error{created.error()};
  OpusEncoderHandle encoder = std::move(created).value();
  if (auto r = encoder.set_bitrate(opus_bitrate); !r) return Error{r.error()};
  if (auto r = encoder.set_signal(); !r) return Error{r.error()};

  const std::filesystem::path ogg_path = ogg_path_for(wav_path);
  // A WAV already named .ogg would be replaced by its own Ogg file and then deleted as the WAV.
  if (ogg_path == wav_path)
    return fail(fmt::format("failed to create {}: it is the WAV being read", quoted_path(ogg_path)));
  auto output = OggOutputFile::create(ogg_path);
  if (!output) return fail(fmt::format("failed to create {}: {}", quoted_path(ogg_path), output.error()));
  OggOutputFile& file = output.value();

  OggPageWriter pages(ogg_serial_from_mtime(wav.modified_seconds()),
                      [&file](std::span<const std::uint8_t> page) { return file.write(page); });
  auto head = build_opus_head(rate);
  if (auto r = pages.write_packet(head, PacketEnd::end_of_page, 0); !r)
    return fail(fmt::format("ogg OpusHead write failed: {}", r.error()));
  auto tags = build_opus_tags();
  if (auto r = pages.write_packet(tags, PacketEnd::end_of_page, 0); !r)
    return fail(fmt::format("ogg OpusTags write failed: {}", r.error()));

  FrameEncoder frames(encoder, pages, total_samples);
  if (auto r = stream_audio(wav, frames, input_samples); !r) return Error{r.error()};

  if (auto r = file.commit(); !r)
    return fail(fmt::format("failed to create {}: {}", quoted_path(ogg_path), r.error()));
  struct stat info {};
  if (::stat(ogg_path.c_str(), &info) != 0 || info.st_size == 0) {
    ::unlink(ogg_path.c_str());
    return fail("Opus encode produced an empty file");
  }
  ::unlink(wav_path.c_str());  // a WAV that stays is no failure

  OpusCompression result;
  result.ogg_path = ogg_path;
  result.ogg_size = static_cast<std::uint64_t>(info.st_size);
  result.duration_sec = static_cast<double>(input_samples) / static_cast<double>(rate);
  result.sample_rate = opus_rate;
  return result;
}

Result<RecordingResult> compress_recording_file_opus(const std::filesystem::path& wav_path) {
  auto compressed = compress_wav_to_opus(wav_path);
  if (!compressed) return Error{compressed.error()};
  const OpusCompression& c = compressed.value();
  return RecordingResult{path_text(c.ogg_path), c.duration_sec, c.ogg_size, c.sample_rate};
}

}  // namespace nemba
