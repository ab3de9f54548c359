#pragma once
// The recording feature's commands: the recorder's (start, stop, pause,
// resume, discard, silence, microphone permission) and the recording files'.
#include <memory>
#include <vector>

#include "lib/command_router.h"

namespace nemba {

class RecordingManager;

// The rows answer "Audio thread not running" (or their quiet answer) without a recorder.
std::vector<CommandRow> recording_commands(const std::shared_ptr<RecordingManager>& recorder);

}  // namespace nemba
