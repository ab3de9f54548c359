// The program's command table, through the router, as the shell calls it.
#include "app/app_commands.h"

#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "lib/tests/fake_app.h"
#include "lib/tests/test_files.h"

namespace nemba {
namespace {

namespace fs = std::filesystem;

// Bundles what each test needs: temporary folders, a fake app whose data directory points into
// them, and a state without a recorder. The table is declared after the state, so it is built from
// a state that already exists.
struct Router {
  testing::TempFolders folders;
  FakeApp app;
  AppState state;  // no recorder: these tests leave the recorder alone
  const CommandTable table = app_command_table(state);
  TaskRuntime runtime;
  Router() { app.data_dir = folders.app_data(); }

  // Blocks until the command answers. dispatch_command must return true, meaning the name was
  // found; otherwise the failed expectation is recorded and the future may never be set.
  CommandAnswer call(const std::string& name, Json args) {
    std::promise<CommandAnswer> answer;
    CommandCall call{name, std::move(args), "main", [&](CommandAnswer a) { answer.set_value(std::move(a)); }};
    EXPECT_TRUE(dispatch_command(table, std::move(call), app, runtime)) << name;
    return answer.get_future().get();
  }
  // std::get throws if the answer holds the other alternative, so these helpers need a successful
  // answer of the expected kind.
  static Json json(const CommandAnswer& answer) { return std::get<Json>(answer.value()); }
  static std::string bytes(const CommandAnswer& answer) {
    const auto& raw = std::get<RawBytes>(answer.value()).bytes;
    return std::string(raw.begin(), raw.end());
  }
};

TEST(CommandTable, NamesAreUnique) {
  Router r;
  std::set<std::string_view> names;
  for (const CommandRow& row : r.table.rows()) EXPECT_TRUE(names.insert(row.name).second) << row.name;
  EXPECT_FALSE(names.empty());
}

// Reading files, compressing and starting programs wait on the disk or on
// other processes; none of it may hold up the main loop.
TEST(CommandTable, WorkThatWaitsRunsOffTheMainLoop) {
  Router r;
  for (const char* name :
       {"read_recording_file", "read_recording_file_chunk", "recording_file_size", "reveal_in_finder",
        "compress_recording_file", "compress_recording_file_opus", "request_system_audio_permission",
        "system_audio_self_test", "start_recording", "stop_recording", "add_task_to_reminders"}) {
    const CommandRow* row = r.table.find(name);
    ASSERT_NE(row, nullptr) << name;
    // Any placement other than main passes, so this checks only that these commands stay off the
    // main loop.
    EXPECT_NE(row->placement, Placement::main) << name;
  }
}

// With the main loop held up, a read still runs (on the blocking pool), and
// its answer arrives once the loop turns.
TEST(RecordingFileCommands, ReadsAnswerOnceTheBlockedMainLoopTurns) {
  Router r;
  fs::path recordings = r.folders.app_data() / "recordings";
  fs::create_directories(recordings);
  const std::string path = (recordings / "nemba_recording_7.ogg").string();
  std::ofstream(path, std::ios::binary) << "abcdef";
  struct Case {
    const char* name;
    Json args;
    std::string expected;  // the answer's bytes, JSON text or error
  };
  const Case cases[] = {
      {"read_recording_file", {{"path", path}}, "abcdef"},
      {"read_recording_file_chunk", {{"path", path}, {"offset", 2}, {"length", 3}}, "cde"},
      {"recording_file_size", {{"path", path}}, "6"},
      {"reveal_in_finder",
       {{"path", "/etc/passwd"}},
       "Failed to invoke /usr/bin/gdbus: not a recording file (the name is not nemba_recording_<digits>.wav, "
       ".ogg "
       "or .m4a)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the main loop blocked, the command can still run elsewhere, but its answer must wait as
    // a main-loop task.
    r.app.block_main_loop();
    std::promise<CommandAnswer> answer;
    auto answered = answer.get_future();
    CommandCall call{c.name, c.args, "main", [&](CommandAnswer a) { answer.set_value(std::move(a)); }};
    ASSERT_TRUE(dispatch_command(r.table, std::move(call), r.app, r.runtime));
    // Polls for up to about five seconds until exactly one task waits for the blocked loop. That
    // task holds the command's answer.
    for (int i = 0; i < 5000 && r.app.waiting_main_tasks() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(r.app.waiting_main_tasks(), 1u) << "the read never ran while the main loop was blocked";
    // The answer must not arrive while the loop is blocked. It is delivered only after the loop
    // turns.
    EXPECT_EQ(answered.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    r.app.turn_main_loop();
    CommandAnswer got = answered.get();
    // Each case is checked by the kind of answer it gives: the error text, the raw bytes as a
    // string, or the dumped JSON.
    if (!got) {
      EXPECT_EQ(got.error(), c.expected);
    } else if (const auto* raw = std::get_if<RawBytes>(&got.value())) {
      EXPECT_EQ(std::string(raw->bytes.begin(), raw->bytes.end()), c.expected);
    } else {
      EXPECT_EQ(std::get<Json>(got.value()).dump(), c.expected);
    }
  }
}

TEST(RecordingFileCommands, RoutesAndAnswers) {
  Router r;
  fs::path recordings = r.folders.app_data() / "recordings";
  EXPECT_EQ(Router::json(r.call("recordings_dir_path", Json::object())), recordings.string());
  EXPECT_TRUE(fs::is_directory(recordings));

  auto file = recordings / "nemba_recording_1.ogg";
  std::ofstream(file, std::ios::binary) << "0123456789";
  auto path = file.string();
  // The unknown "extra" key does not cause an error.
  EXPECT_EQ(Router::json(r.call("recording_file_size", {{"path", path}, {"extra", 1}})), 10);
  // A length past the end is cut short: offset 4 of a 10-byte file returns the last six bytes,
  // "456789".
  EXPECT_EQ(
      Router::bytes(r.call("read_recording_file_chunk", {{"path", path}, {"offset", 4}, {"length", 100}})),
      "456789");
  EXPECT_EQ(Router::bytes(r.call("read_recording_file", {{"path", path}})), "0123456789");
  // A path that is not a recording file reads as empty bytes, not an error.
  EXPECT_EQ(Router::bytes(r.call("read_recording_file", {{"path", "/etc/passwd"}})), "");
  // 5000000000 is greater than the u32 maximum of 4294967295, so argument parsing rejects it
  // before the command runs.
  EXPECT_EQ(
      r.call("read_recording_file_chunk", {{"path", path}, {"offset", 0}, {"length", 5000000000ull}}).error(),
      "invalid args `length` for command `read_recording_file_chunk`: invalid value: integer `5000000000`, "
      "expected u32");
  EXPECT_EQ(r.call("recording_file_size", Json::object()).error(),
            "invalid args `path` for command `recording_file_size`: command recording_file_size missing "
            "required key path");
  EXPECT_EQ(r.call("reveal_in_finder", {{"path", "/etc/passwd"}}).error(),
            "Failed to invoke /usr/bin/gdbus: not a recording file (the name is not "
            "nemba_recording_<digits>.wav, .ogg "
            "or .m4a)");
  // A well-named recording path that does not exist gives false, not an error.
  EXPECT_EQ(
      Router::json(r.call("reveal_in_finder", {{"path", (recordings / "nemba_recording_2.ogg").string()}})),
      false);

  testing::write_bytes(recordings / "nemba_recording_3.wav", 10);
  EXPECT_EQ(Router::json(r.call("list_orphaned_recordings", Json::object())), Json::array());
  EXPECT_EQ(Router::json(r.call("cleanup_recording_file", {{"path", path}})), nullptr);
  EXPECT_FALSE(fs::exists(file));
  testing::write_bytes(r.folders.temp() / "nemba_recording_4.ogg", 10);
  EXPECT_EQ(Router::json(r.call("cleanup_orphaned_recording_files", Json::object())), 2);
}

TEST(RecordingFileCommands, CompressionsRunOnThePool) {
  Router r;
  auto wav = r.folders.temp() / "nemba_recording_5.wav";
  testing::write_wav(wav, testing::test_signal(48000, 48000));
  Json opus = Router::json(r.call("compress_recording_file_opus", {{"path", wav.string()}}));
  auto ogg = r.folders.temp() / "nemba_recording_5.ogg";
  EXPECT_EQ(opus, (Json{{"filePath", ogg.string()},
                        {"durationSec", 1.0},
                        {"fileSize", fs::file_size(ogg)},
                        {"sampleRate", 48000}}));
  // The second call fails because the first compression deleted its WAV input.
  EXPECT_EQ(r.call("compress_recording_file_opus", {{"path", wav.string()}}).error(),
            "failed to open WAV: No such file or directory (os error 2)");

  // The WAV is written again because the Opus compression deleted it.
  testing::write_wav(wav, testing::test_signal(48000, 48000));
  Json m4a = Router::json(r.call("compress_recording_file", {{"path", wav.string()}}));
  EXPECT_EQ(m4a["filePath"], (r.folders.temp() / "nemba_recording_5.m4a").string());
  // Again, the first compression took the WAV away, so the second reports it missing.
  EXPECT_EQ(r.call("compress_recording_file", {{"path", wav.string()}}).error(),
            "WAV file not found: " + wav.string());
}

// Compression deletes its input, so it takes recording files only.
TEST(RecordingFileCommands, CompressionsRefuseOtherFiles) {
  Router r;
  auto other = r.folders.temp() / "meeting.wav";
  testing::write_wav(other, testing::test_signal(48000, 4800));
  for (const char* command : {"compress_recording_file_opus", "compress_recording_file"}) {
    auto answer = r.call(command, {{"path", other.string()}});
    ASSERT_FALSE(answer.ok()) << command;
    EXPECT_NE(answer.error().find("not a recording file"), std::string::npos) << answer.error();
    EXPECT_TRUE(fs::exists(other));
  }
  // Refused inputs produce no output files next to the input.
  EXPECT_FALSE(fs::exists(r.folders.temp() / "meeting.ogg"));
  EXPECT_FALSE(fs::exists(r.folders.temp() / "meeting.m4a"));
}

}  // namespace
}  // namespace nemba
