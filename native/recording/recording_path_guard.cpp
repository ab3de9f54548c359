/*
 * Decides whether a path names a recording file the commands may act on: the name must fit the
 * recording pattern, its folder must be one of the allowed folders (compared after resolving), and
 * the file must be a regular file of this user with a single name. check_recording_path checks by
 * path with lstat before a command acts. open_file_for_reading checks again on the opened
 * descriptor, because the file at the path can change between the two. RecordingFolders resolves
 * its folders once, at construction.
 */
#include "recording/recording_path_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lib/os_error.h"
#include "recording/recordings_dir.h"

namespace nemba {

// Falls back step by step: an empty folder means the current one, and a failure of absolute or
// weakly_canonical returns the normalized path reached so far. The allowed side and the checked
// side both go through this, so they resolve alike.
std::filesystem::path resolved_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder.empty() ? "." : folder, error);
  if (error) return folder.lexically_normal();
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  if (error) return absolute.lexically_normal();
  // "/tmp/" and "/tmp" name the same folder.
  if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path())
    resolved = resolved.parent_path();
  return resolved;
}

RecordingFolders::RecordingFolders(std::vector<std::filesystem::path> folders)
    : folders_(std::move(folders)) {
  // Resolved once here: a link in an allowed folder's path changed later is not followed again.
  for (const auto& folder : folders_) canonical_.push_back(resolved_folder(folder));
}

RecordingFolders RecordingFolders::of_app(AppHandle& app) {
  std::vector<std::filesystem::path> folders;
  // Each lookup that fails only leaves its folder out; recordings_dir also creates the recordings
  // folder.
  if (auto data = app.app_data_dir()) folders.push_back(data.value());
  if (auto recordings = recordings_dir(app)) folders.push_back(recordings.value());
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (!error) folders.push_back(temporary);
  return RecordingFolders(std::move(folders));
}

bool RecordingFolders::contains_folder(const std::filesystem::path& folder) const {
  std::filesystem::path resolved = resolved_folder(folder);
  // Only an exact match counts: a file in a subfolder of an allowed folder does not pass.
  return std::find(canonical_.begin(), canonical_.end(), resolved) != canonical_.end();
}

namespace {

Result<void> check_file_kind(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return fail("not a recording file (not a regular file)");
  // Refuses, for example, another user's file in the shared temporary folder.
  if (info.st_uid != ::geteuid()) return fail("not a recording file (owned by another user)");
  // A second name may be outside the folders, and its file anything at all.
  if (info.st_nlink > 1) return fail("not a recording file (a hard link)");
  return {};
}

}  // namespace

bool is_recording_file_name(std::string_view name) {
  constexpr std::string_view prefix = "nemba_recording_";
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  // "nemba_recording_123.wav" passes; "nemba_recording_.wav" fails here with no digits, and
  // "nemba_recording_12.wav.bak" fails below.
  if (digits == 0) return false;
  name.remove_prefix(digits);
  return name == ".wav" || name == ".ogg" || name == ".m4a";
}

Result<void> check_recording_path(const std::filesystem::path& path, const RecordingFolders& allowed) {
  if (!is_recording_file_name(path.filename().native()))
    return fail("not a recording file (the name is not nemba_recording_<digits>.wav, .ogg or .m4a)");
  if (!allowed.contains_folder(path.parent_path()))
    return fail("not a recording file (outside the recording folders)");
  struct stat info {};
  // lstat looks at the name itself, so a symbolic link is seen as a link and not as its target.
  if (::lstat(path.c_str(), &info) != 0) return {};  // the command reports a missing file its own way
  if (S_ISLNK(info.st_mode)) return fail("not a recording file (a symbolic link)");
  return check_file_kind(info);
}

Result<UniqueFd> open_file_for_reading(const std::filesystem::path& path) {
  // The path may have changed since it was checked: what counts is what was opened.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    if (errno == ELOOP) return fail("not a recording file (a symbolic link)");
    return fail(os_error_text(errno));
  }
  struct stat info {};
  // fstat checks the file actually opened, not whatever the path names now.
  if (::fstat(fd.get(), &info) != 0) return fail(os_error_text(errno));
  if (auto kind = check_file_kind(info); !kind) return Error{kind.error()};
  return fd;
}

}  // namespace nemba
