#include "command_router.h"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "fake_app.h"

namespace nemba {
namespace {

TEST(CommandRouter, UnknownNamesAreLeftToTheShell) {
  FakeApp app;
  AppState state;
  TaskRuntime runtime;
  for (const char* name : {"Start_recording", "start_recording ", "", "plugin:window|show"}) {
    bool answered = false;
    CommandCall call{name, Json::object(), "main", [&](CommandAnswer) { answered = true; }};
    EXPECT_FALSE(dispatch_command(std::move(call), app, state, runtime)) << name;
    EXPECT_FALSE(answered);
  }
  EXPECT_EQ(command_not_found("Start_recording"), "Command Start_recording not found");
}

// Where each of the program's commands runs. A command whose module has not
// been wired yet is simply absent from the table.
TEST(CommandRouter, EveryCommandRunsWhereItShould) {
  const std::map<std::string_view, Placement> expected = {
      {"start_recording", Placement::async},
      {"stop_recording", Placement::async},
      {"pause_recording", Placement::async},
      {"resume_recording", Placement::async},
      {"discard_recording", Placement::async},
      {"recording_silence_seconds", Placement::main},
      {"compress_recording_file", Placement::async_pool},
      {"compress_recording_file_opus", Placement::async_pool},
      {"read_recording_file", Placement::main},
      {"read_recording_file_chunk", Placement::main},
      {"recording_file_size", Placement::main},
      {"recordings_dir_path", Placement::main},
      {"list_orphaned_recordings", Placement::main},
      {"cleanup_recording_file", Placement::main},
      {"cleanup_orphaned_recording_files", Placement::main},
      {"reveal_in_finder", Placement::main},
      {"microphone_permission_status", Placement::main},
      {"request_microphone_permission", Placement::main},
      {"system_audio_permission_status", Placement::main},
      {"request_system_audio_permission", Placement::async_pool},
      {"system_audio_self_test", Placement::async_pool},
      {"reminders_available", Placement::main},
      {"add_task_to_reminders", Placement::main},
  };
  ASSERT_EQ(expected.size(), 23u);
  for (const CommandRow& row : command_table()) {
    auto found = expected.find(row.name);
    ASSERT_NE(found, expected.end()) << "not one of the program's commands: " << row.name;
    EXPECT_EQ(row.placement, found->second) << row.name;
  }
}

TEST(CommandRouter, NamesAreUnique) {
  std::set<std::string_view> names;
  for (const CommandRow& row : command_table()) EXPECT_TRUE(names.insert(row.name).second) << row.name;
}

}  // namespace
}  // namespace nemba
