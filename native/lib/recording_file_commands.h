/*
 * Declares the bodies for the recording-file and compression commands, each with the signature a
 * command table row's body takes: the parsed arguments and the context, whose app supplies the
 * folders, in; a CommandAnswer out. The compression pair runs synchronously for a long time.
 */
#pragma once
// Command bodies of the recording files and the two compressors.
#include "command_router.h"

namespace nemba {

// Answers the recordings folder as lossy UTF-8 text.
CommandAnswer recordings_dir_path_command(const CommandArgs& args, CommandContext& context);
CommandAnswer recording_file_size_command(const CommandArgs& args, CommandContext& context);
CommandAnswer read_recording_file_command(const CommandArgs& args, CommandContext& context);
CommandAnswer read_recording_file_chunk_command(const CommandArgs& args, CommandContext& context);
CommandAnswer reveal_in_finder_command(const CommandArgs& args, CommandContext& context);
CommandAnswer cleanup_recording_file_command(const CommandArgs& args, CommandContext& context);
CommandAnswer list_orphaned_recordings_command(const CommandArgs& args, CommandContext& context);
CommandAnswer cleanup_orphaned_recording_files_command(const CommandArgs& args, CommandContext& context);

// On the blocking-work pool.
CommandAnswer compress_recording_file_opus_command(const CommandArgs& args, CommandContext& context);
CommandAnswer compress_recording_file_command(const CommandArgs& args, CommandContext& context);

}  // namespace nemba
