// The program's named commands. A module wires a command by adding its row here.
#include <vector>

#include "command_router.h"
#include "recording_commands.h"

namespace nemba {

std::span<const CommandSpec> command_table() {
  static const std::vector<CommandSpec> commands = {
      // name, placement, body
      {"start_recording", Placement::async, start_recording_command},
      {"stop_recording", Placement::async, stop_recording_command},
      {"pause_recording", Placement::async, pause_recording_command},
      {"resume_recording", Placement::async, resume_recording_command},
      {"discard_recording", Placement::async, discard_recording_command},
      {"recording_silence_seconds", Placement::main, recording_silence_seconds_command},
      {"microphone_permission_status", Placement::main, microphone_permission_status_command},
      {"request_microphone_permission", Placement::main, request_microphone_permission_command},
      {"system_audio_permission_status", Placement::main, system_audio_permission_status_command},
      {"request_system_audio_permission", Placement::async_pool, request_system_audio_permission_command},
      {"system_audio_self_test", Placement::async_pool, system_audio_self_test_command},
  };
  return commands;
}

}  // namespace nemba
