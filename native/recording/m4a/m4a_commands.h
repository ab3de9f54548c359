#pragma once
// The M4A compressor's command.
#include <vector>

#include "lib/command_router.h"

namespace nemba {

std::vector<CommandRow> m4a_commands();

}  // namespace nemba
