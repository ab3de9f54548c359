#pragma once
// The Ogg Opus compressor's command.
#include <memory>
#include <vector>

#include "lib/command_router.h"

namespace nemba {

class PreparedOpusFiles;

// `prepared`: the encodings made while recording (none: every file is
// compressed from its start).
std::vector<CommandRow> opus_commands(std::shared_ptr<PreparedOpusFiles> prepared);

}  // namespace nemba
