/*
 * Names and creates a new recording's WAV file. It tries up to 1000 consecutive seconds from the
 * start time until WavWriter::create_new succeeds on a name that has no .ogg or .m4a of the same
 * stem.
 */
#include "recording/recording_file.h"

#include <cerrno>

#include <fmt/format.h>

namespace nemba {

std::string recording_file_name(std::uint64_t unix_seconds) {
  return fmt::format("nemba_recording_{}.wav", unix_seconds);
}

Result<NewRecordingFile> create_recording_file(const std::filesystem::path& dir, std::uint64_t unix_seconds,
                                               std::uint32_t sample_rate) {
  constexpr int kAttempts = 1000;
  std::string last_error;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // For start 100 the names are nemba_recording_100.wav, then nemba_recording_101.wav, up to
    // nemba_recording_1099.wav.
    std::filesystem::path path = dir / recording_file_name(unix_seconds + attempt);
    std::error_code ignored;
    // Uploads and compressed copies are keyed by the file's stem.
    if (std::filesystem::exists(std::filesystem::path(path).replace_extension(".ogg"), ignored) ||
        std::filesystem::exists(std::filesystem::path(path).replace_extension(".m4a"), ignored))
      continue;
    auto writer = WavWriter::create_new(path, sample_rate);
    if (writer) return NewRecordingFile{std::move(path), std::move(writer).value()};
    last_error = writer.error();
    // A failure that left no file at the path is not a name clash, so later names are not tried.
    if (!std::filesystem::exists(path, ignored)) return fail(last_error);
  }
  // After 1000 tries the last creation error is given, or a fixed text when every name was
  // skipped.
  return fail(last_error.empty() ? "no free recording file name" : last_error);
}

}  // namespace nemba
