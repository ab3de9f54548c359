/*
 * Turns command calls about recording files into answers. Each body reads its arguments from
 * CommandArgs and stops at the first missing or ill-typed one with that error. It builds
 * RecordingFolders from the app for the path check, hands the work to the recording-file helpers,
 * and wraps the result as a JSON or bytes answer. The two compression commands share
 * run_compression, which checks the path first and turns any exception from the compressor into an
 * error text. Listing orphans scans the recordings and temporary folders, while cleaning them up
 * scans the folders RecordingFolders itself holds.
 */
#include "recording_file_commands.h"

#include <exception>

#include <fmt/format.h>

#include "m4a_compressor.h"
#include "opus_compressor.h"
#include "path_text.h"
#include "recording_files.h"
#include "recording_path_guard.h"
#include "recordings_dir.h"
#include "reveal_in_file_manager.h"

namespace nemba {
namespace {

// The recordings folder and the temporary folder, in that order; one that
// cannot be resolved is left out.
std::vector<std::filesystem::path> recordings_and_temporary(AppHandle& app) {
  // Either folder can fail to resolve on its own; a failure only shortens the list, e.g. just the
  // temporary folder when recordings_dir fails.
  std::vector<std::filesystem::path> folders;
  if (auto recordings = recordings_dir(app)) folders.push_back(recordings.value());
  std::error_code error;
  // The error_code overload keeps an unavailable temporary folder from throwing.
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (!error) folders.push_back(temporary);
  return folders;
}

// Runs a compression job on a recording's WAV; a job that ends abnormally
// answers "{what} task failed: {}". Compression deletes its input, so only a
// recording file is accepted, like every other file command.
template <class Job>
CommandAnswer run_compression(const CommandArgs& args, AppHandle& app, std::string_view what,
                              std::string_view refusal, Job&& job) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  // The check runs before the job because compression deletes its input; a refused path answers as
  // "failed to open WAV: <reason>" and the job never starts.
  if (auto allowed = check_recording_path(path.value(), RecordingFolders::of_app(app)); !allowed) {
    return fail(fmt::format("{}: {}", refusal, allowed.error()));
  }
  // Exceptions are caught here so none crosses the command boundary; an error the job returns in
  // its Result passes through unchanged.
  try {
    auto result = job(std::filesystem::path(path.value()));
    if (!result) return Error{result.error()};
    return json_answer(Json(to_json(result.value())));
  } catch (const std::exception& e) {
    return fail(fmt::format("{} task failed: {}", what, e.what()));
  } catch (...) {
    return fail(fmt::format("{} task failed: unknown error", what));
  }
}

}  // namespace

CommandAnswer recordings_dir_path_command(const CommandArgs&, CommandContext& context) {
  auto dir = recordings_dir(context.app);
  if (!dir) return Error{dir.error()};
  return json_answer(path_text(dir.value()));
}

CommandAnswer recording_file_size_command(const CommandArgs& args, CommandContext& context) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  auto size = recording_file_size(path.value(), RecordingFolders::of_app(context.app));
  if (!size) return Error{size.error()};
  return json_answer(size.value());
}

CommandAnswer read_recording_file_command(const CommandArgs& args, CommandContext& context) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  return bytes_answer(read_recording_file(path.value(), RecordingFolders::of_app(context.app)));
}

CommandAnswer read_recording_file_chunk_command(const CommandArgs& args, CommandContext& context) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  auto offset = args.u64("offset");
  if (!offset) return Error{offset.error()};
  auto length = args.u32("length");
  if (!length) return Error{length.error()};
  // Offset is read as 64-bit and length as 32-bit, so a length above 4294967295 is refused before
  // any read.
  return bytes_answer(
      read_recording_file_chunk(path.value(), offset.value(), length.value(), RecordingFolders::of_app(context.app)));
}

CommandAnswer reveal_in_finder_command(const CommandArgs& args, CommandContext& context) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  const RevealTools tools;
  // The recordings folder itself may be shown; anything else must be a recording file.
  auto recordings = recordings_dir(context.app);
  // Both sides go through resolved_folder so that differently spelled paths to the same folder
  // compare equal; when recordings_dir fails, the path must pass the recording-file check.
  bool is_recordings_folder = recordings && resolved_folder(recordings.value()) == resolved_folder(path.value());
  if (!is_recordings_folder) {
    auto checked = check_recording_path(path.value(), RecordingFolders::of_app(context.app));
    if (!checked) return fail(fmt::format("Failed to invoke {}: {}", tools.dbus_call.string(), checked.error()));
  }
  auto revealed = reveal_in_file_manager(path.value(), tools);
  if (!revealed) return Error{revealed.error()};
  // The answer is the reveal's boolean, false when the path does not exist.
  return json_answer(revealed.value());
}

CommandAnswer cleanup_recording_file_command(const CommandArgs& args, CommandContext& context) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  // Nothing from the cleanup reaches the answer; it is null.
  cleanup_recording_file(path.value(), RecordingFolders::of_app(context.app));
  return json_answer(nullptr);
}

CommandAnswer list_orphaned_recordings_command(const CommandArgs&, CommandContext& context) {
  auto allowed = RecordingFolders::of_app(context.app);
  Json list = Json::array();
  for (const auto& recording :
       list_orphaned_recordings(recordings_and_temporary(context.app), allowed, std::chrono::system_clock::now())) {
    list.push_back(Json(to_json(recording)));
  }
  return json_answer(std::move(list));
}

CommandAnswer cleanup_orphaned_recording_files_command(const CommandArgs&, CommandContext& context) {
  // The application data folder, the recordings folder, the temporary folder.
  RecordingFolders allowed = RecordingFolders::of_app(context.app);
  // Here the folders scanned and the folders allowed are the same set.
  return json_answer(cleanup_orphaned_recording_files(allowed.folders(), allowed));
}

CommandAnswer compress_recording_file_opus_command(const CommandArgs& args, CommandContext& context) {
  // The two compression commands differ only in the job and in their texts: the task name used in
  // failures and the refusal prefix.
  return run_compression(args, context.app, "Opus compression", "failed to open WAV",
                         [](const std::filesystem::path& path) { return compress_recording_file_opus(path); });
}

CommandAnswer compress_recording_file_command(const CommandArgs& args, CommandContext& context) {
  return run_compression(args, context.app, "Compression", "Failed to read WAV",
                         [](const std::filesystem::path& path) { return compress_recording_file(path); });
}

}  // namespace nemba
