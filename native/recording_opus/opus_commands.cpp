#include "opus_commands.h"

#include "compression_command.h"
#include "opus_compressor.h"

namespace nemba {

std::vector<CommandRow> opus_commands() {
  return {
      {"compress_recording_file_opus", Placement::async_pool,
       [](const CommandArgs& args, CommandContext& context) {
         return run_compression_command(
             args, context, "Opus compression", "failed to open WAV",
             [](const std::filesystem::path& path) { return compress_recording_file_opus(path); });
       }},
  };
}

}  // namespace nemba
