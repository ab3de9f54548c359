/*
 * Registers one command, run on the async pool, that compresses a recording's WAV to Ogg Opus
 * through the shared compression runner.
 */
#include "recording_opus/opus_commands.h"

#include "recording/compression_command.h"
#include "recording_opus/opus_compressor.h"

namespace nemba {

std::vector<CommandRow> opus_commands(std::shared_ptr<PreparedOpusFiles> prepared) {
  return {
      {"compress_recording_file_opus", Placement::async_pool,
       [prepared](const CommandArgs& args, CommandContext& context) {
         return run_compression_command(args, context, "Opus compression", "failed to open WAV",
                                        [&prepared](const std::filesystem::path& path) {
                                          // A null `prepared` makes every file compress from its
                                          // start; the outer lambda's copy of the shared pointer
                                          // keeps the encodings alive for each call.
                                          return compress_recording_file_opus(path, prepared.get());
                                        });
       }},
  };
}

}  // namespace nemba
