#pragma once
// The shared body of the compressors' commands: the path is taken from the
// arguments and must be a recording file (compression deletes its input), the
// job runs, and a job that ends abnormally answers "{what} task failed: {}".
#include <filesystem>
#include <functional>
#include <string_view>

#include "lib/command_router.h"
#include "recording/recording_result.h"

namespace nemba {

using CompressionJob = std::function<Result<RecordingResult>(const std::filesystem::path& wav_path)>;

// `refusal` prefixes the answer for a path that is not a recording file.
CommandAnswer run_compression_command(const CommandArgs& args, CommandContext& context, std::string_view what,
                                      std::string_view refusal, const CompressionJob& job);

}  // namespace nemba
