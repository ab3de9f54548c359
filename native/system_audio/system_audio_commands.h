#pragma once
// The system-audio feature's commands: its permission and the self test.
#include <vector>

#include "lib/command_router.h"

namespace nemba {

std::vector<CommandRow> system_audio_commands();

}  // namespace nemba
