#include "recording_opus/opus_compressor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "lib/log.h"
#include "lib/path_text.h"
#include "recording/wav_reader.h"
#include "recording_opus/ogg_opus_stream.h"
#include "recording_opus/ogg_output_file.h"
#include "recording_opus/opus_headers.h"
#include "recording_opus/opus_preparation.h"
#include "recording_opus/prepared_opus_files.h"

namespace nemba {
namespace {

constexpr std::size_t read_block_samples = 16 * opus_frame_samples;

// Input samples per read: below 48 kHz one block becomes more output samples,
// so the block shrinks until its output is about one full-size block again.
std::size_t input_block_samples(std::uint32_t rate) {
  if (rate >= opus_rate) return read_block_samples;
  return std::max<std::size_t>(1, read_block_samples * rate / opus_rate);
}

// Reads the data chunk in blocks and feeds the stream.
Result<void> stream_audio(WavReader& wav, OggOpusStream& stream, std::uint64_t input_samples) {
  std::vector<std::int16_t> block(input_block_samples(wav.header().sample_rate));
  std::uint64_t read_total = 0;
  while (read_total < input_samples) {
    auto count = wav.read_i16(block);
    if (!count) return fail(fmt::format("WAV read failed: {}", count.error()));
    if (count.value() == 0) return fail("WAV read failed: unexpected end of file");
    read_total += count.value();
    if (auto r = stream.push(std::span<const std::int16_t>(block.data(), count.value())); !r) return r;
  }
  return stream.finish();
}

// The encoding made while the WAV was recorded, put in place when it is the
// encoding of the WAV as it is now; otherwise why it is not.
Result<void> commit_prepared(std::unique_ptr<OpusPreparation> prepared, const WavReader& wav,
                             const std::filesystem::path& ogg_path) {
  if (auto why = prepared->mismatch(wav.header(), wav.stamp(), ogg_path)) return fail(*why);
  if (auto r = prepared->commit(); !r)
    return fail(fmt::format("the Ogg made while recording could not be put in place: {}", r.error()));
  return {};
}

// Encodes the whole WAV into the Ogg file and puts it in place.
Result<void> compress_from_start(WavReader& wav, const std::filesystem::path& ogg_path) {
  const std::uint32_t rate = wav.header().sample_rate;
  auto encoder = make_recording_encoder();
  if (!encoder) return Error{encoder.error()};
  auto output = OggOutputFile::create(ogg_path);
  if (!output) return fail(fmt::format("failed to create {}: {}", quoted_path(ogg_path), output.error()));
  OggOutputFile& file = output.value();

  auto stream =
      OggOpusStream::begin(std::move(encoder).value(), rate, ogg_serial_from_mtime(wav.modified_seconds()),
                           [&file](std::span<const std::uint8_t> page) { return file.write(page); });
  if (!stream) return Error{stream.error()};
  if (auto r = stream_audio(wav, stream.value(), wav.header().sample_count()); !r) return r;
  if (auto r = file.commit(); !r)
    return fail(fmt::format("failed to create {}: {}", quoted_path(ogg_path), r.error()));
  return {};
}

}  // namespace

std::filesystem::path ogg_path_for(const std::filesystem::path& wav_path) {
  std::filesystem::path ogg = wav_path;
  ogg.replace_extension("ogg");
  return ogg;
}

namespace {

// The WAV with the checks that come before anything is written.
Result<WavReader> open_for_compression(const std::filesystem::path& wav_path) {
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
  if (header.sample_count() == 0) return fail("WAV is empty (no audio samples)");
  if (header.sample_rate == 0) return fail("cannot resample a WAV whose sample rate is 0 Hz");
  // A WAV already named .ogg would be replaced by its own Ogg file and then deleted as the WAV.
  if (ogg_path_for(wav_path) == wav_path)
    return fail(fmt::format("failed to create {}: it is the WAV being read", quoted_path(wav_path)));
  return wav;
}

// The Ogg file is in place: the WAV goes, and the answer describes the Ogg file.
Result<OpusCompression> compressed(const std::filesystem::path& wav_path, const WavHeader& header,
                                   bool from_preparation) {
  const std::filesystem::path ogg_path = ogg_path_for(wav_path);
  struct stat info {};
  if (::stat(ogg_path.c_str(), &info) != 0 || info.st_size == 0) {
    ::unlink(ogg_path.c_str());
    return fail("Opus encode produced an empty file");
  }
  ::unlink(wav_path.c_str());  // a WAV that stays is no failure

  OpusCompression result;
  result.ogg_path = ogg_path;
  result.ogg_size = static_cast<std::uint64_t>(info.st_size);
  result.duration_sec = static_cast<double>(header.sample_count()) / static_cast<double>(header.sample_rate);
  result.sample_rate = opus_rate;
  result.prepared = from_preparation;
  return result;
}

}  // namespace

Result<OpusCompression> compress_wav_to_opus(const std::filesystem::path& wav_path,
                                             PreparedOpusFiles* prepared_files) {
  // Taken whatever follows, so that an encoding that is not used is dropped.
  std::unique_ptr<OpusPreparation> prepared = prepared_files ? prepared_files->take(wav_path) : nullptr;
  auto opened = open_for_compression(wav_path);
  if (!opened) return Error{opened.error()};
  WavReader& wav = opened.value();
  const std::filesystem::path ogg_path = ogg_path_for(wav_path);
  bool from_preparation = false;
  if (prepared) {
    auto placed = commit_prepared(std::move(prepared), wav, ogg_path);
    if (!placed)
      log_progress("[Recording] compressing {} from its start: {}", quoted_path(wav_path), placed.error());
    from_preparation = placed.ok();
  }
  if (!from_preparation) {
    if (auto r = compress_from_start(wav, ogg_path); !r) return Error{r.error()};
  }
  return compressed(wav_path, wav.header(), from_preparation);
}

Result<OpusCompression> place_prepared_opus(const std::filesystem::path& wav_path,
                                            PreparedOpusFiles& prepared, std::chrono::milliseconds limit) {
  std::unique_ptr<OpusPreparation> taken = prepared.take(wav_path, limit);
  if (!taken) return fail("the encoding made while recording is not ready");
  auto opened = open_for_compression(wav_path);
  if (!opened) return Error{opened.error()};
  WavReader& wav = opened.value();
  if (auto placed = commit_prepared(std::move(taken), wav, ogg_path_for(wav_path)); !placed)
    return fail(placed.error());
  return compressed(wav_path, wav.header(), true);
}

Result<RecordingResult> compress_recording_file_opus(const std::filesystem::path& wav_path,
                                                     PreparedOpusFiles* prepared) {
  auto compressed = compress_wav_to_opus(wav_path, prepared);
  if (!compressed) return Error{compressed.error()};
  const OpusCompression& c = compressed.value();
  return RecordingResult{path_text(c.ogg_path), c.duration_sec, c.ogg_size, c.sample_rate};
}

}  // namespace nemba
