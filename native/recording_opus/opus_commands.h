#pragma once
// The Ogg Opus compressor's command.
#include <vector>

#include "command_router.h"

namespace nemba {

std::vector<CommandRow> opus_commands();

}  // namespace nemba
