/*
 * Finds, reads, lists and removes recording files. Every access to a caller's path first passes
 * check_recording_path against the allowed folders; a failing check is returned or logged and the
 * file is left untouched. The listing walks the given folders and keeps files named
 * nemba_recording_<digits>.wav or .ogg that are large enough and not still being written. It
 * estimates each one's length and rate, keeps one record per stem preferring Ogg, and sorts them
 * newest first. The orphan clean-up walks the same names and removes each one unless a recording
 * holds its lock.
 */
#include "recording/recording_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include <fmt/format.h>

#include "lib/log.h"
#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/unique_fd.h"
#include "recording/ogg_opus_length.h"
#include "recording/recording_lock.h"
#include "recording/wav_reader.h"

namespace nemba {
namespace {

constexpr std::string_view recording_prefix = "nemba_recording_";
// Files under 1 KiB are not listed as orphans.
constexpr std::uint64_t min_orphan_bytes = 1024;
// A file changed by this run within the last 30 seconds is taken to be still recording.
constexpr auto min_orphan_age = std::chrono::seconds(30);

Result<UniqueFd> open_recording(const std::filesystem::path& path, const RecordingFolders& allowed) {
  // The check's error text is returned as is, and the file is opened only after the check passes.
  if (auto checked = check_recording_path(path, allowed); !checked) return Error{checked.error()};
  return open_file_for_reading(path);
}

Result<void> remove_recording(const std::filesystem::path& path, const RecordingFolders& allowed) {
  if (auto checked = check_recording_path(path, allowed); !checked) return checked;
  // unlink removes the directory entry itself; for a symbolic link that is the link, not its
  // target.
  if (::unlink(path.c_str()) != 0) return fail(os_error_text(errno));
  return {};
}

// A WAV or Ogg recording file's name: "nemba_recording_<digits>.wav|ogg",
// with its stem and extension.
struct RecordingName {
  std::string stem;
  std::string extension;
};

std::optional<RecordingName> wav_or_ogg_name(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  // Names that are not valid UTF-8 or lack the prefix are rejected before the fuller
  // is_recording_file_name test.
  if (!is_valid_utf8(name) || name.size() < recording_prefix.size() || !name.starts_with(recording_prefix))
    return std::nullopt;
  std::string extension = path.extension().native();
  // The comparison is case-sensitive, so .WAV or .Ogg files are not taken.
  if (extension != ".wav" && extension != ".ogg") return std::nullopt;
  if (!is_recording_file_name(name)) return std::nullopt;
  // For nemba_recording_100.wav this gives stem nemba_recording_100 and extension wav, without the
  // dot.
  return RecordingName{path.stem().native(), extension.substr(1)};
}

std::uint64_t milliseconds_since_epoch(const timespec& time) {
  // Times before the epoch count as 0; tv_sec 2 with tv_nsec 500000000 gives 2500.
  if (time.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(time.tv_sec) * 1000 + static_cast<std::uint64_t>(time.tv_nsec) / 1000000;
}

std::chrono::system_clock::time_point as_time_point(const timespec& time) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

// Whether a recording of this run may still be writing the file: it changed
// in the last `age` and not before the program started.
bool may_be_in_progress(const timespec& modified, std::chrono::system_clock::time_point now,
                        std::chrono::system_clock::time_point program_started, std::chrono::seconds age) {
  auto modified_at = as_time_point(modified);
  if (modified_at > now) return false;  // a time in the future passes
  if (modified_at < program_started) return false;
  // With the program started at S, a file changed at S+10 s when now is S+20 s is 10 s old, under
  // 30 s, so it counts as in progress.
  return now - modified_at < age;
}

// The length of an Ogg file: its stream's, or, when that cannot be read, its
// size at 32 kbit/s.
double ogg_seconds(const std::filesystem::path& path, std::uint64_t size) {
  if (auto opened = open_file_for_reading(path)) {
    if (auto seconds = ogg_opus_seconds(opened.value().get(), size)) return *seconds;
  }
  // 32 kbit/s is 4000 bytes a second, so a 400000-byte file counts as 100 seconds.
  return static_cast<double>(size) / 4000.0;
}

// Duration and rate from the file itself: Ogg files from their stream, WAV
// files from their header. Empty for a WAV without samples.
std::optional<std::pair<double, std::uint32_t>> estimate(const std::filesystem::path& path,
                                                         const RecordingName& name, std::uint64_t size) {
  // Ogg files are always reported at 48000 Hz.
  if (name.extension == "ogg") return std::pair{ogg_seconds(path, size), std::uint32_t{48000}};
  auto wav = WavReader::open(path);
  // A WAV whose header cannot be read is still listed, with 0 seconds at 44100 Hz.
  if (!wav) return std::pair{0.0, std::uint32_t{44100}};
  const WavHeader& header = wav.value().header();
  if (header.sample_count() == 0) return std::nullopt;
  double duration =
      header.sample_rate == 0 ? 0.0 : static_cast<double>(header.sample_count()) / header.sample_rate;
  return std::pair{duration, header.sample_rate};
}

// An Ogg record is never replaced by a WAV one, a WAV record always by an Ogg
// one; between two of one kind the strictly newer wins.
bool replaces(const OrphanedRecording& candidate, bool candidate_is_ogg, const OrphanedRecording& chosen,
              bool chosen_is_ogg) {
  // A WAV candidate against a chosen Ogg gives false; an Ogg candidate against a chosen WAV gives
  // true even when it is older.
  if (chosen_is_ogg != candidate_is_ogg) return candidate_is_ogg;
  return candidate.modified_ms > chosen.modified_ms;
}

template <class Visit>
void for_each_entry(const std::filesystem::path& folder, Visit&& visit) {
  std::error_code error;
  // Error-code forms throughout: an unreadable folder, or a failure while advancing, ends the walk
  // quietly and keeps the entries already visited.
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
    if (error) return;
    visit(entries->path());
  }
}

}  // namespace

nlohmann::ordered_json to_json(const OrphanedRecording& recording) {
  // ordered_json keeps the keys in the order they are set here.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["filePath"] = recording.file_path;
  json["fileSize"] = recording.file_size;
  json["durationSec"] = recording.duration_sec;
  json["sampleRate"] = recording.sample_rate;
  json["modifiedMs"] = recording.modified_ms;
  return json;
}

Result<std::uint64_t> recording_file_size(const std::filesystem::path& path,
                                          const RecordingFolders& allowed) {
  auto checked = check_recording_path(path, allowed);
  // A rejected path is reported with the same failed-to-stat wording as a stat failure.
  if (!checked) return fail(fmt::format("failed to stat {}: {}", path_text(path), checked.error()));
  // stat follows symbolic links, so a link reports its target's size.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return fail(fmt::format("failed to stat {}: {}", path_text(path), os_error_text(errno)));
  return static_cast<std::uint64_t>(info.st_size);
}

std::vector<std::uint8_t> read_recording_file(const std::filesystem::path& path,
                                              const RecordingFolders& allowed) {
  // Every failure is logged and answered with an empty vector, the same answer an empty file gets.
  auto failed = [&](const std::string& reason) {
    log_failure("[Recording] Failed to read file {}: {}", path_text(path), reason);
    return std::vector<std::uint8_t>{};
  };
  auto opened = open_recording(path, allowed);
  if (!opened) return failed(opened.error());
  const int fd = opened.value().get();
  std::vector<std::uint8_t> bytes;
  struct stat info {};
  // The size is only a capacity hint; the loop reads until end of file, so bytes appended
  // meanwhile are still read.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // An interrupted read is retried; any other error drops what was read so far.
      if (errno == EINTR) continue;
      return failed(os_error_text(errno));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  log_progress("[Recording] Read {} bytes from {}", bytes.size(), path_text(path));
  return bytes;
}

std::vector<std::uint8_t> read_recording_file_chunk(const std::filesystem::path& path, std::uint64_t offset,
                                                    std::uint32_t length, const RecordingFolders& allowed) {
  auto opened = open_recording(path, allowed);
  if (!opened) {
    log_failure("[Recording] chunk open failed {}: {}", path_text(path), opened.error());
    return {};
  }
  const int fd = opened.value().get();
  // An offset beyond what off_t holds is refused as EINVAL without seeking.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    int error = offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ? EINVAL : errno;
    log_failure("[Recording] chunk seek failed {}@{}: {}", path_text(path), offset, os_error_text(error));
    return {};
  }
  // The answer never exceeds max_chunk_bytes, whatever length is asked.
  std::vector<std::uint8_t> bytes(std::min(length, max_chunk_bytes));
  std::size_t filled = 0;
  // Reads repeat until the buffer is full or the file ends. A chunk reaching past the end comes
  // back short, and an offset at or past the end gives an empty one.
  while (filled < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      int error = errno;
      log_failure("[Recording] chunk read failed {}@{}+{}: {}", path_text(path), offset, filled,
                  os_error_text(error));
      // A failed read discards the bytes already filled.
      return {};
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

void cleanup_recording_file(const std::filesystem::path& path, const RecordingFolders& allowed) {
  // The given path and its siblings are removed independently, so a failure on one does not stop
  // the others.
  if (auto removed = remove_recording(path, allowed)) {
    log_progress("[Recording] cleaned up {}", path_text(path));
  } else {
    log_failure("[Recording] failed to clean up {}: {}", path_text(path), removed.error());
  }
  if (!path.has_filename()) return;
  const std::string stem = path.stem().native();
  if (stem.empty() || !is_valid_utf8(stem)) return;
  // For dir/nemba_recording_100.wav this also tries dir/nemba_recording_100.ogg; the .wav sibling
  // equals the path and is skipped.
  for (const char* extension : {"ogg", "wav"}) {
    std::filesystem::path sibling = path.parent_path() / (stem + "." + extension);
    if (sibling == path) continue;
    struct stat info {};
    // lstat only tests presence, so a missing sibling is passed over without a log line, while a
    // dangling link still counts as present.
    if (::lstat(sibling.c_str(), &info) != 0) continue;
    if (auto removed = remove_recording(sibling, allowed)) {
      log_progress("[Recording] cleaned up sibling {}", quoted_path(sibling));
    } else {
      log_failure("[Recording] failed to clean up sibling {}: {}", quoted_path(sibling), removed.error());
    }
  }
}

std::vector<OrphanedRecording> list_orphaned_recordings(
    const std::vector<std::filesystem::path>& folders, const RecordingFolders& allowed,
    std::chrono::system_clock::time_point now, std::chrono::system_clock::time_point program_started) {
  // order records when an entry was chosen, so ties in modification time keep the order of choice.
  struct Chosen {
    OrphanedRecording record;
    bool is_ogg = false;
    std::size_t order = 0;
  };
  // Keyed by the canonical path, or by the path as found when it cannot be resolved, so a file
  // reached through two folders is handled once.
  std::set<std::filesystem::path> seen;
  // One record per stem across all folders, so a WAV and its Ogg copy in different folders also
  // collapse to one record.
  std::map<std::string, Chosen> by_stem;
  std::size_t found = 0;

  for (const auto& folder : folders) {
    for_each_entry(folder, [&](const std::filesystem::path& path) {
      auto name = wav_or_ogg_name(path);
      if (!name) return;
      std::error_code error;
      std::filesystem::path canonical = std::filesystem::canonical(path, error);
      // A file is marked seen before the path check, so a rejected copy is not tried again under
      // another folder.
      if (!seen.insert(error ? path : canonical).second) return;
      if (!check_recording_path(path, allowed)) return;
      struct stat info {};
      // lstat gives the entry's own size and time, not those of a link's target.
      if (::lstat(path.c_str(), &info) != 0) return;
      auto size = static_cast<std::uint64_t>(info.st_size);
      if (size < min_orphan_bytes) return;
      if (may_be_in_progress(info.st_mtim, now, program_started, min_orphan_age)) return;
      auto estimated = estimate(path, *name, size);
      if (!estimated) return;

      OrphanedRecording record{path_text(path), size, estimated->first, estimated->second,
                               milliseconds_since_epoch(info.st_mtim)};
      bool is_ogg = name->extension == "ogg";
      auto chosen = by_stem.find(name->stem);
      if (chosen == by_stem.end()) {
        // found advances on every choice, replacements included, so a replacement sorts after
        // earlier choices of equal time.
        by_stem.emplace(name->stem, Chosen{record, is_ogg, found++});
      } else if (replaces(record, is_ogg, chosen->second.record, chosen->second.is_ogg)) {
        chosen->second = Chosen{record, is_ogg, found++};
      }
    });
  }

  std::vector<Chosen> chosen;
  chosen.reserve(by_stem.size());
  for (auto& [stem, entry] : by_stem) chosen.push_back(entry);
  std::sort(chosen.begin(), chosen.end(), [](const Chosen& a, const Chosen& b) {
    // Newest first; equal times keep the order of choice.
    if (a.record.modified_ms != b.record.modified_ms) return a.record.modified_ms > b.record.modified_ms;
    return a.order < b.order;
  });
  std::vector<OrphanedRecording> out;
  out.reserve(chosen.size());
  for (auto& entry : chosen) out.push_back(std::move(entry.record));
  return out;
}

std::uint64_t cleanup_orphaned_recording_files(const std::vector<std::filesystem::path>& folders,
                                               const RecordingFolders& allowed) {
  // Folders are compared after resolved_folder, so a folder named twice, even under different
  // spellings, is walked once.
  std::vector<std::filesystem::path> visited;
  std::uint64_t deleted = 0;
  for (const auto& folder : folders) {
    std::filesystem::path resolved = resolved_folder(folder);
    if (std::find(visited.begin(), visited.end(), resolved) != visited.end()) continue;
    visited.push_back(resolved);
    for_each_entry(folder, [&](const std::filesystem::path& path) {
      // Unlike the listing, no size, age or header is looked at: any matching regular file that
      // passes the path check is removed unless its lock is held.
      if (!wav_or_ogg_name(path)) return;
      struct stat info {};
      if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;  // folders are left alone
      // Held across the deletion, so the recorder cannot start on the file meanwhile.
      auto opened = open_recording(path, allowed);
      // When the file cannot be opened no lock is tried, and the check inside remove_recording
      // decides.
      if (opened && !try_recording_lock(opened.value().get())) {
        log_progress("[Recording] kept {}: it is being recorded", quoted_path(path));
        return;
      }
      if (auto removed = remove_recording(path, allowed)) {
        log_progress("[Recording] cleaned up orphan artifact {}", quoted_path(path));
        // Only successful removals are counted.
        ++deleted;
      } else {
        log_failure("[Recording] failed to clean up orphan artifact {}: {}", quoted_path(path),
                    removed.error());
      }
    });
  }
  return deleted;
}

}  // namespace nemba
