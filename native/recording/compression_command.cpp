/*
 * Runs a compression command: the path argument is checked as a recording file before the job may
 * touch it, and the job's result becomes the answer. An exception thrown by the job becomes a
 * failure answer named after `what`, instead of leaving the command.
 */
#include "recording/compression_command.h"

#include <exception>

#include <fmt/format.h>

#include "recording/recording_path_guard.h"

namespace nemba {

CommandAnswer run_compression_command(const CommandArgs& args, CommandContext& context, std::string_view what,
                                      std::string_view refusal, const CompressionJob& job) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  // The check comes before the job because the job may delete its input.
  if (auto allowed = check_recording_path(path.value(), RecordingFolders::of_app(context.app)); !allowed) {
    return fail(fmt::format("{}: {}", refusal, allowed.error()));
  }
  try {
    return answer_of(job(std::filesystem::path(path.value())), to_json);
  } catch (const std::exception& e) {
    return fail(fmt::format("{} task failed: {}", what, e.what()));
  } catch (...) {
    return fail(fmt::format("{} task failed: unknown error", what));
  }
}

}  // namespace nemba
