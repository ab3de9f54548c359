#pragma once
// The recording files' commands: the recordings folder, sizes and reads of a
// recording, its reveal in the file manager, and the clean-ups.
#include <filesystem>
#include <vector>

#include "lib/app_handle.h"
#include "lib/command_router.h"
#include "lib/result.h"

namespace nemba {

std::vector<CommandRow> recording_file_commands();

// What may be shown in the file manager, by "reveal_in_finder" and the
// opener plug-in alike: the recordings folder, or a recording file
// (check_recording_path). Otherwise "not a recording file (...)".
Result<void> check_revealable(AppHandle& app, const std::filesystem::path& path);

}  // namespace nemba
