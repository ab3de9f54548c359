/*
 * Defines the file-related command handlers. Each takes its arguments from CommandArgs and answers
 * the first missing or malformed one. It then passes the path, with the app's RecordingFolders, to
 * the recording_files functions, which check the path before touching it. Listing looks only in
 * the recordings and temporary folders, while cleaning goes through every folder RecordingFolders
 * names. check_revealable is shared with the reveal command.
 */
#include "recording/recording_file_commands.h"

#include <fmt/format.h>

#include "lib/path_text.h"
#include "lib/reveal_in_file_manager.h"
#include "recording/recording_files.h"
#include "recording/recording_path_guard.h"
#include "recording/recordings_dir.h"

namespace nemba {
namespace {

// Taken as the program starts: a recording file changed before it was left
// by an earlier run, never by a recording of this one.
const std::chrono::system_clock::time_point program_started = std::chrono::system_clock::now();

// The recordings folder and the temporary folder, in that order; one that
// cannot be resolved is left out.
std::vector<std::filesystem::path> recordings_and_temporary(AppHandle& app) {
  std::vector<std::filesystem::path> folders;
  // A recordings folder that cannot be resolved is skipped, and the listing then looks only in the
  // temporary folder.
  if (auto recordings = recordings_dir(app)) folders.push_back(recordings.value());
  std::error_code error;
  // The error_code overload leaves out an unavailable temporary folder instead of throwing.
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (!error) folders.push_back(temporary);
  return folders;
}

CommandAnswer recordings_dir_path(const CommandArgs&, CommandContext& context) {
  auto dir = recordings_dir(context.app);
  if (!dir) return Error{dir.error()};
  return json_answer(path_text(dir.value()));
}

CommandAnswer file_size(const CommandArgs& args, CommandContext& context) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  return answer_of(recording_file_size(path.value(), RecordingFolders::of_app(context.app)));
}

CommandAnswer read_file(const CommandArgs& args, CommandContext& context) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  return bytes_answer(read_recording_file(path.value(), RecordingFolders::of_app(context.app)));
}

CommandAnswer read_chunk(const CommandArgs& args, CommandContext& context) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  // Arguments are checked in the order path, offset, length, and the first failing one is answered
  // before any file access.
  auto offset = args.u64("offset");
  if (!offset) return Error{offset.error()};
  auto length = args.u32("length");
  if (!length) return Error{length.error()};
  return bytes_answer(read_recording_file_chunk(path.value(), offset.value(), length.value(),
                                                RecordingFolders::of_app(context.app)));
}

CommandAnswer reveal(const CommandArgs& args, CommandContext& context) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  const RevealTools tools;
  // The check runs before any tool is started, and its failure is worded as a failed invocation of
  // tools.dbus_call.
  if (auto checked = check_revealable(context.app, path.value()); !checked)
    return fail(fmt::format("Failed to invoke {}: {}", tools.dbus_call.string(), checked.error()));
  return answer_of(reveal_in_file_manager(path.value(), tools));
}

CommandAnswer cleanup_file(const CommandArgs& args, CommandContext& context) {
  auto path = args.text("path");
  if (!path) return Error{path.error()};
  // Removal failures are only logged, so the command always answers null.
  cleanup_recording_file(path.value(), RecordingFolders::of_app(context.app));
  return json_answer(nullptr);
}

CommandAnswer list_orphans(const CommandArgs&, CommandContext& context) {
  auto allowed = RecordingFolders::of_app(context.app);
  Json list = Json::array();
  // now is read per call while program_started stays fixed, so a file written by this run stays
  // out of the list until it has been unchanged for the minimum age.
  for (const auto& recording : list_orphaned_recordings(recordings_and_temporary(context.app), allowed,
                                                        std::chrono::system_clock::now(), program_started)) {
    list.push_back(Json(to_json(recording)));
  }
  return json_answer(std::move(list));
}

CommandAnswer cleanup_orphans(const CommandArgs&, CommandContext& context) {
  // The application data folder, the recordings folder, the temporary folder.
  RecordingFolders allowed = RecordingFolders::of_app(context.app);
  // Cleaning covers every allowed folder, a wider set than the listing's two.
  return json_answer(cleanup_orphaned_recording_files(allowed.folders(), allowed));
}

}  // namespace

Result<void> check_revealable(AppHandle& app, const std::filesystem::path& path) {
  // The recordings folder itself may be shown; anything else must be a recording file.
  auto recordings = recordings_dir(app);
  // Both sides pass through resolved_folder, so the resolved forms are compared, not the texts
  // given.
  if (recordings && resolved_folder(recordings.value()) == resolved_folder(path)) return {};
  // Any other path, the folder's own files included, must pass the recording-path check.
  return check_recording_path(path, RecordingFolders::of_app(app));
}

std::vector<CommandRow> recording_file_commands() {
  // Reads and the reveal wait on the disk or start programs: the blocking pool.
  return {
      {"read_recording_file", Placement::async_pool, read_file},
      {"read_recording_file_chunk", Placement::async_pool, read_chunk},
      {"recording_file_size", Placement::async_pool, file_size},
      {"recordings_dir_path", Placement::main, recordings_dir_path},
      {"list_orphaned_recordings", Placement::main, list_orphans},
      {"cleanup_recording_file", Placement::main, cleanup_file},
      {"cleanup_orphaned_recording_files", Placement::main, cleanup_orphans},
      {"reveal_in_finder", Placement::async_pool, reveal},
  };
}

}  // namespace nemba
