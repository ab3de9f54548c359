#pragma once
// The recording files' commands: the recordings folder, sizes and reads of a
// recording, its reveal in the file manager, and the clean-ups.
#include <vector>

#include "command_router.h"

namespace nemba {

std::vector<CommandRow> recording_file_commands();

}  // namespace nemba
