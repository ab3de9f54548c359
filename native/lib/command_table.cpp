// The program's named commands. A module wires a command by adding its row here.
#include <vector>

#include "command_router.h"
#include "recording_commands.h"
#include "recording_file_commands.h"

namespace nemba {

// Returns a view over a function-local static vector. The vector is built once on the first call
// and lives for the rest of the program, so the span never dangles.
std::span<const CommandRow> command_table() {
  // Names are string literals, as CommandRow requires, since rows never own their text. A main
  // row's body runs before dispatch returns, so it holds up the main thread until it answers. The
  // async_pool rows, such as the compressors, the system-audio permission request and the
  // self-test, run on the blocking pool instead.
  static const std::vector<CommandRow> commands = {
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
      {"compress_recording_file", Placement::async_pool, compress_recording_file_command},
      {"compress_recording_file_opus", Placement::async_pool, compress_recording_file_opus_command},
      {"read_recording_file", Placement::main, read_recording_file_command},
      {"read_recording_file_chunk", Placement::main, read_recording_file_chunk_command},
      {"recording_file_size", Placement::main, recording_file_size_command},
      {"recordings_dir_path", Placement::main, recordings_dir_path_command},
      {"list_orphaned_recordings", Placement::main, list_orphaned_recordings_command},
      {"cleanup_recording_file", Placement::main, cleanup_recording_file_command},
      {"cleanup_orphaned_recording_files", Placement::main, cleanup_orphaned_recording_files_command},
      {"reveal_in_finder", Placement::main, reveal_in_finder_command},
  };
  // The vector converts to the span implicitly.
  return commands;
}

}  // namespace nemba
