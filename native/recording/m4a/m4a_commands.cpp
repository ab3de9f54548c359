/*
 * Offers the M4A compressor as a single command, "compress_recording_file", run on the async pool
 * and passed through the shared compression command body.
 */
#include "recording/m4a/m4a_commands.h"

#include "recording/compression_command.h"
#include "recording/m4a/m4a_compressor.h"

namespace nemba {

std::vector<CommandRow> m4a_commands() {
  return {
      {"compress_recording_file", Placement::async_pool,
       [](const CommandArgs& args, CommandContext& context) {
         return run_compression_command(
             args, context, "Compression", "Failed to read WAV",
             [](const std::filesystem::path& path) { return compress_recording_file(path); });
       }},
  };
}

}  // namespace nemba
