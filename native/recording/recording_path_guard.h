#pragma once
// The file commands act only on recording files: a regular file of this user,
// named "nemba_recording_<digits>.wav|ogg|m4a", directly inside the
// recordings folder, the application data folder or the temporary folder,
// and neither a symbolic link nor a file with another name (a hard link).
#include <filesystem>
#include <string_view>
#include <vector>

#include "lib/app_handle.h"
#include "lib/result.h"
#include "lib/unique_fd.h"

namespace nemba {

class RecordingFolders {
 public:
  explicit RecordingFolders(std::vector<std::filesystem::path> folders);

  // The application data folder, the recordings folder and the temporary
  // folder, each left out when it cannot be resolved.
  static RecordingFolders of_app(AppHandle& app);

  bool contains_folder(const std::filesystem::path& folder) const;
  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  std::vector<std::filesystem::path> folders_;    // as given
  std::vector<std::filesystem::path> canonical_;  // resolved, for comparison
};

// "nemba_recording_" + digits + ".wav", ".ogg" or ".m4a".
bool is_recording_file_name(std::string_view name);

// The same path resolved as far as it exists, for comparing folders.
std::filesystem::path resolved_folder(const std::filesystem::path& folder);

// Success for a recording file, or for a recording file's name that does not
// exist (yet); otherwise "not a recording file (...)" with the reason.
Result<void> check_recording_path(const std::filesystem::path& path, const RecordingFolders& allowed);

// Opens a file for reading the one safe way: never through a symbolic link
// and never waiting (a FIFO or device swapped in for the file answers at
// once), then checks what was opened: a regular file of this user with no
// other name. The path
// is not checked against the recording folders (check_recording_path does
// that). Errors: "not a recording file (...)" or the system's text.
Result<UniqueFd> open_file_for_reading(const std::filesystem::path& path);

}  // namespace nemba
