#pragma once
// Bodies of the recording commands and the small readings beside them.
#include "command_router.h"

namespace nemba {

CommandAnswer start_recording_command(const CommandArgs& args, CommandContext& context);
CommandAnswer stop_recording_command(const CommandArgs& args, CommandContext& context);
CommandAnswer pause_recording_command(const CommandArgs& args, CommandContext& context);
CommandAnswer resume_recording_command(const CommandArgs& args, CommandContext& context);
CommandAnswer discard_recording_command(const CommandArgs& args, CommandContext& context);
CommandAnswer recording_silence_seconds_command(const CommandArgs& args, CommandContext& context);
CommandAnswer microphone_permission_status_command(const CommandArgs& args, CommandContext& context);
CommandAnswer request_microphone_permission_command(const CommandArgs& args, CommandContext& context);
CommandAnswer system_audio_permission_status_command(const CommandArgs& args, CommandContext& context);
CommandAnswer request_system_audio_permission_command(const CommandArgs& args, CommandContext& context);
CommandAnswer system_audio_self_test_command(const CommandArgs& args, CommandContext& context);

}  // namespace nemba
