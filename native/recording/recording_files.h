#pragma once
// Recording files on disk: size, whole and chunked reads, deleting one
// recording with its namesakes, listing and deleting leftovers. Every path is
// checked against the recording folders first.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.h"
#include "recording/recording_path_guard.h"

namespace nemba {

constexpr std::uint32_t max_chunk_bytes = 16 * 1024 * 1024;

// One recording left behind on disk.
struct OrphanedRecording {
  std::string file_path;  // as listed, lossy UTF-8
  std::uint64_t file_size = 0;
  double duration_sec = 0.0;  // estimated
  std::uint32_t sample_rate = 0;
  std::uint64_t modified_ms = 0;  // since the epoch; 0 when unknown
};

// {"filePath", "fileSize", "durationSec", "sampleRate", "modifiedMs"}, keys in this order.
nlohmann::ordered_json to_json(const OrphanedRecording& recording);

// Following symbolic links. "failed to stat {}: {}".
Result<std::uint64_t> recording_file_size(const std::filesystem::path& path, const RecordingFolders& allowed);

// The whole file; zero bytes (after a log line) on any failure.
std::vector<std::uint8_t> read_recording_file(const std::filesystem::path& path,
                                              const RecordingFolders& allowed);

// At most min(length, 16 MiB) bytes from offset; zero bytes at or past the end
// and (after a log line) on any failure.
std::vector<std::uint8_t> read_recording_file_chunk(const std::filesystem::path& path, std::uint64_t offset,
                                                    std::uint32_t length, const RecordingFolders& allowed);

// Deletes the file and its ".ogg" and ".wav" namesakes; failures are only logged.
void cleanup_recording_file(const std::filesystem::path& path, const RecordingFolders& allowed);

// Leftover WAV and Ogg recordings of the folders, one per stem (the Ogg file
// preferred), of at least 1024 bytes, newest first. A file changed in the
// last 30 seconds is left out (it may still be being written), unless that
// was before `program_started`: then an earlier run left it.
std::vector<OrphanedRecording> list_orphaned_recordings(
    const std::vector<std::filesystem::path>& folders, const RecordingFolders& allowed,
    std::chrono::system_clock::time_point now, std::chrono::system_clock::time_point program_started);

// Deletes every WAV and Ogg recording file directly inside the folders
// (each folder once); answers how many went.
std::uint64_t cleanup_orphaned_recording_files(const std::vector<std::filesystem::path>& folders,
                                               const RecordingFolders& allowed);

}  // namespace nemba
