#pragma once
// The recording's WAV file: "nemba_recording_<Unix seconds>.wav" in the
// recordings folder, never an existing file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "lib/result.h"
#include "recording/wav_writer.h"

namespace nemba {

std::string recording_file_name(std::uint64_t unix_seconds);

struct NewRecordingFile {
  std::filesystem::path path;
  std::unique_ptr<WavWriter> writer;
};

// Creates the file for a recording started at `unix_seconds`. When that name
// is taken (a second recording within the same second, or a compressed copy
// of that name exists), the next free second is used instead. Errors are the
// system's texts.
Result<NewRecordingFile> create_recording_file(const std::filesystem::path& dir, std::uint64_t unix_seconds,
                                               std::uint32_t sample_rate);

}  // namespace nemba
