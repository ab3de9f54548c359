#pragma once
// Turns a finished mono 16-bit WAV recording into an Ogg Opus file beside it
// (48 kHz, 60 ms packets, 32 kbit/s) and removes the WAV once the Ogg file is
// complete on disk. A recording that was encoded while it was made (see
// prepared_opus_files.h) only has its encoding put in place: the same bytes.
#include <chrono>
#include <cstdint>
#include <filesystem>

#include "lib/result.h"
#include "recording/recording_result.h"

namespace nemba {

class PreparedOpusFiles;

struct OpusCompression {
  std::filesystem::path ogg_path;
  std::uint64_t ogg_size = 0;
  double duration_sec = 0.0;  // samples read / the WAV's rate
  std::uint32_t sample_rate = 48000;
  bool prepared = false;  // the encoding made while recording was put in place
};

// The input path with the last extension of its file name replaced by "ogg"
// (added when there is none).
std::filesystem::path ogg_path_for(const std::filesystem::path& wav_path);

// `prepared`: the encodings made while recording, if any; the one of this WAV
// is taken from them whatever the outcome.
Result<OpusCompression> compress_wav_to_opus(const std::filesystem::path& wav_path,
                                             PreparedOpusFiles* prepared = nullptr);

// Only the encoding made while recording, put in place as the compressor
// would put it (the WAV then goes), when its worker has finished within
// `limit` and it is the encoding of the WAV as it is now. Nothing is encoded
// here: otherwise the answer is an error and the WAV stays as it is.
Result<OpusCompression> place_prepared_opus(const std::filesystem::path& wav_path,
                                            PreparedOpusFiles& prepared, std::chrono::milliseconds limit);

// The job of "compress_recording_file_opus": the compression as a recording result.
Result<RecordingResult> compress_recording_file_opus(const std::filesystem::path& wav_path,
                                                     PreparedOpusFiles* prepared = nullptr);

}  // namespace nemba
