#pragma once
// Converts a WAV recording into AAC in an MPEG-4 audio file beside it with
// ffmpeg. A failed conversion is no error: the WAV stays and its own result
// is answered, so the caller always has a usable file.
#include <filesystem>

#include "lib/result.h"
#include "recording/recording_result.h"

namespace nemba {

inline const std::filesystem::path default_m4a_encoder = "/usr/bin/ffmpeg";

// The input path with the last extension of its file name replaced by "m4a".
std::filesystem::path m4a_path_for(const std::filesystem::path& wav_path);

// The encoder's arguments: 64000 bit/s AAC, one channel, MPEG-4 audio file.
std::vector<std::string> m4a_encoder_arguments(const std::filesystem::path& encoder,
                                               const std::filesystem::path& wav_path,
                                               const std::filesystem::path& m4a_path);

// Errors: "WAV file not found: {}", "Failed to read WAV: {}".
Result<RecordingResult> compress_recording_file(const std::filesystem::path& wav_path,
                                                const std::filesystem::path& encoder = default_m4a_encoder);

}  // namespace nemba
