#pragma once
// The audio thread "nemba-audio": the single owner of the recorder's
// microphone stream, WAV file and system-audio capture. It handles the
// manager's commands one at a time, in order of arrival.
#include <memory>

#include "recording/audio_command.h"
#include "recording/channel.h"
#include "recording/recording_flags.h"
#include "recording/recording_follower.h"

namespace nemba {

// Returns when the command channel closes (the manager is gone). The writer
// state is shared with the manager, which reads its sample count. `follower`
// (may be null) hears of each recording's file.
void run_audio_thread(Receiver<AudioCommand> commands, std::shared_ptr<RecordingFlags> flags,
                      std::shared_ptr<WriterState> writer_state, std::shared_ptr<RecordingFollower> follower);

}  // namespace nemba
