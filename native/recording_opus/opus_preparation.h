#pragma once
// One recording encoded into Ogg Opus while it is being made. Its WAV file is
// read as the recorder writes it, so the encoding holds exactly the samples
// the file holds (paused stretches and lost blocks are never in either), and
// encoded with the compressor's settings into an unnamed file beside it,
// which the system discards if the program ends first. Once the recording
// has stopped, the rest is encoded and the stream closed; the compressor then
// only puts the file in place.
//
// The serial number of the pages comes from the WAV's modification time,
// known only once the recorder has written the file for the last time: the
// pages are written with a provisional serial, which finish() replaces.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"
#include "lib/unique_fd.h"
#include "recording/wav_reader.h"
#include "recording_opus/ogg_opus_stream.h"
#include "recording_opus/ogg_output_file.h"

namespace nemba {

class OpusPreparation {
 public:
  // `data_offset`: where the samples begin in the WAV; `sample_rate`: its
  // header's rate. The file is opened now and read from here on.
  static Result<std::unique_ptr<OpusPreparation>> begin(const std::filesystem::path& wav,
                                                        std::uint32_t sample_rate, std::uint64_t data_offset);
  OpusPreparation(const OpusPreparation&) = delete;
  OpusPreparation& operator=(const OpusPreparation&) = delete;

  // Encodes samples the WAV has gained since the last call, at most `limit`
  // of them; answers how many.
  Result<std::size_t> follow(std::size_t limit);
  // The WAV is final and was `at_stop` when the recording stopped: encodes
  // the rest of what its header holds, closes the stream and gives the pages
  // the serial the compressor would give them. A WAV changed since is not
  // encoded here.
  Result<void> finish(const FileStamp& at_stop);
  // Why this is not the encoding that the compressor would write at
  // `ogg_path` from the WAV as it reads it now (`header`, `stamp`); none when it is.
  std::optional<std::string> mismatch(const WavHeader& header, const FileStamp& stamp,
                                      const std::filesystem::path& ogg_path) const;
  // Flushes the Ogg file and puts it in place under its name.
  Result<void> commit();

  std::uint64_t samples_encoded() const { return samples_read_; }

 private:
  struct PageSpan {
    std::uint64_t offset;
    std::uint32_t size;
  };

  OpusPreparation(UniqueFd wav, OggOutputFile file, std::filesystem::path ogg_path, std::uint32_t sample_rate,
                  std::uint64_t data_offset);
  Result<void> write_page(std::span<const std::uint8_t> page);
  // Reads up to `count` samples at the read position; answers how many there were.
  Result<std::size_t> read_samples(std::size_t count);
  Result<void> restamp(std::uint32_t serial);

  UniqueFd wav_;
  OggOutputFile file_;
  std::filesystem::path ogg_path_;
  std::optional<OggOpusStream> stream_;
  std::uint32_t sample_rate_;
  std::uint64_t data_offset_;
  std::uint64_t samples_read_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::int16_t> samples_;
  std::vector<PageSpan> pages_;
  std::uint64_t written_ = 0;  // bytes of the Ogg file
  // Once finished: the WAV as it was then.
  std::optional<FileStamp> final_stamp_;
  std::uint64_t final_data_bytes_ = 0;
};

}  // namespace nemba
