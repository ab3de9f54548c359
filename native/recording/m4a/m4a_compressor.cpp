#include "recording/m4a/m4a_compressor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "lib/child_process.h"
#include "lib/log.h"
#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/unique_fd.h"
#include "recording/recording_path_guard.h"
#include "recording/wav_reader.h"

namespace nemba {
namespace {

std::uint64_t file_size_or_zero(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

// Flushes a finished file to disk, never through a symbolic link.
std::optional<std::string> flush_to_disk(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return os_error_text(errno);
  if (::fsync(fd.get()) != 0) return os_error_text(errno);
  return std::nullopt;
}

// Runs the encoder; an empty answer means the M4A file was written and is on disk.
std::optional<std::string> convert(const std::filesystem::path& encoder,
                                   const std::filesystem::path& wav_path,
                                   const std::filesystem::path& m4a_path) {
  const std::string tool = encoder.filename().string();
  // The tool opens its output by name: it would overwrite its own input, or write through a link.
  if (m4a_path == wav_path) return fmt::format("{} is the WAV itself", quoted_path(m4a_path));
  struct stat existing {};
  if (::lstat(m4a_path.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode))
    return fmt::format("{} is a symbolic link", quoted_path(m4a_path));
  // The tool reads the WAV that was opened and checked here, not whatever the name holds by then.
  auto wav = open_file_for_reading(wav_path);
  if (!wav) return fmt::format("Failed to open {}: {}", quoted_path(wav_path), wav.error());
  auto ran = run_child(m4a_encoder_arguments(encoder, "/dev/stdin", m4a_path), wav.value().get());
  if (!ran) return fmt::format("Failed to run {}: {}", encoder.string(), ran.error());
  if (!ran.value().success)
    return fmt::format("{} exited with {}: {}", tool, ran.value().status, lossy_utf8(ran.value().err));
  if (file_size_or_zero(m4a_path) == 0) return fmt::format("{} produced an empty file", tool);
  // The WAV is deleted next, so the M4A file must survive a power cut first.
  if (auto failed = flush_to_disk(m4a_path))
    return fmt::format("failed to flush {}: {}", quoted_path(m4a_path), *failed);
  return std::nullopt;
}

}  // namespace

std::filesystem::path m4a_path_for(const std::filesystem::path& wav_path) {
  std::filesystem::path m4a = wav_path;
  m4a.replace_extension("m4a");
  return m4a;
}

std::vector<std::string> m4a_encoder_arguments(const std::filesystem::path& encoder,
                                               const std::filesystem::path& wav_path,
                                               const std::filesystem::path& m4a_path) {
  // "file:" keeps ffmpeg from reading a path as an option or another protocol.
  return {encoder.string(),
          "-nostdin",
          "-hide_banner",
          "-loglevel",
          "error",
          "-y",
          "-i",
          "file:" + wav_path.string(),
          "-c:a",
          "aac",
          "-b:a",
          "64000",
          "-ac",
          "1",
          "-f",
          "ipod",
          "file:" + m4a_path.string()};
}

Result<RecordingResult> compress_recording_file(const std::filesystem::path& wav_path,
                                                const std::filesystem::path& encoder) {
  struct stat info {};
  if (::stat(wav_path.c_str(), &info) != 0)
    return fail(fmt::format("WAV file not found: {}", path_text(wav_path)));
  const std::uint64_t wav_size = file_size_or_zero(wav_path);

  double duration = 0.0;
  std::uint32_t rate = 0;
  {
    auto wav = WavReader::open(wav_path);
    if (!wav) return fail(fmt::format("Failed to read WAV: {}", wav.error()));
    rate = wav.value().header().sample_rate;
    if (rate != 0) duration = static_cast<double>(wav.value().header().sample_count()) / rate;
  }

  const std::filesystem::path m4a_path = m4a_path_for(wav_path);
  if (auto reason = convert(encoder, wav_path, m4a_path)) {
    log_failure("[Recording] M4A compression failed, using WAV: {}", *reason);
    return RecordingResult{path_text(wav_path), duration, wav_size, rate};
  }
  ::unlink(wav_path.c_str());  // a WAV that stays is no failure
  return RecordingResult{path_text(m4a_path), duration, file_size_or_zero(m4a_path), rate};
}

}  // namespace nemba
