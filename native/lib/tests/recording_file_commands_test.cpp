/*
 * Checks that the recording file commands are routed through dispatch_command and answer with
 * JSON, raw bytes or error text. Router holds temporary folders, a FakeApp whose data folder lies
 * inside them, app state and a task runtime. Its call method builds a CommandCall whose reply
 * callback fulfils a promise, then blocks on the future, so answers given on the calling thread or
 * from the pool both reach the test. The cases cover folder paths, sizes and chunks, bad
 * arguments, orphan cleanup and compression to Ogg and M4A.
 */
#include "recording_file_commands.h"

#include <future>

#include <gtest/gtest.h>

#include "fake_app.h"
#include "test_files.h"

namespace nemba {
namespace {

namespace fs = std::filesystem;

struct Router {
  testing::TempFolders folders;
  FakeApp app;
  AppState state;
  TaskRuntime runtime;
  // The data folder must be set before any call; the recordings folder is expected beneath it.
  Router() { app.data_dir = folders.app_data(); }

  CommandAnswer call(const std::string& name, Json args) {
    std::promise<CommandAnswer> answer;
    // Capturing the promise by reference holds because call waits on its future before returning.
    CommandCall call{name, std::move(args), "main", [&](CommandAnswer a) { answer.set_value(std::move(a)); }};
    // A false return means the name was not routed; the name is printed with the failure.
    EXPECT_TRUE(dispatch_command(std::move(call), app, state, runtime)) << name;
    return answer.get_future().get();
  }
  // std::get throws if the answer holds the other kind of value, so a JSON answer read as bytes
  // fails the test.
  static Json json(const CommandAnswer& answer) { return std::get<Json>(answer.value()); }
  static std::string bytes(const CommandAnswer& answer) {
    const auto& raw = std::get<RawBytes>(answer.value()).bytes;
    return std::string(raw.begin(), raw.end());
  }
};

TEST(RecordingFileCommands, RoutesAndAnswers) {
  Router r;
  fs::path recordings = r.folders.app_data() / "recordings";
  // Asking for the recordings folder also creates it.
  EXPECT_EQ(Router::json(r.call("recordings_dir_path", Json::object())), recordings.string());
  EXPECT_TRUE(fs::is_directory(recordings));

  auto file = recordings / "nemba_recording_1.ogg";
  std::ofstream(file, std::ios::binary) << "0123456789";
  auto path = file.string();
  // The unknown "extra" key is ignored.
  EXPECT_EQ(Router::json(r.call("recording_file_size", {{"path", path}, {"extra", 1}})), 10);
  // A length of 100 from offset 4 runs past the 10-byte file, so only the 6 remaining bytes come
  // back.
  EXPECT_EQ(Router::bytes(r.call("read_recording_file_chunk", {{"path", path}, {"offset", 4}, {"length", 100}})), "456789");
  EXPECT_EQ(Router::bytes(r.call("read_recording_file", {{"path", path}})), "0123456789");
  // A path outside the recordings folder reads as empty bytes, not as an error.
  EXPECT_EQ(Router::bytes(r.call("read_recording_file", {{"path", "/etc/passwd"}})), "");
  // 5000000000 is above the u32 maximum of 4294967295, so the argument is rejected by name.
  EXPECT_EQ(r.call("read_recording_file_chunk", {{"path", path}, {"offset", 0}, {"length", 5000000000ull}}).error(),
            "invalid args `length` for command `read_recording_file_chunk`: invalid value: integer `5000000000`, "
            "expected u32");
  EXPECT_EQ(r.call("recording_file_size", Json::object()).error(),
            "invalid args `path` for command `recording_file_size`: command recording_file_size missing required key path");
  // A path not named like a recording is refused before gdbus is run.
  EXPECT_EQ(r.call("reveal_in_finder", {{"path", "/etc/passwd"}}).error(),
            "Failed to invoke /usr/bin/gdbus: not a recording file (the name is not nemba_recording_<digits>.wav, .ogg "
            "or .m4a)");
  // A recording-shaped path that does not exist gives false.
  EXPECT_EQ(Router::json(r.call("reveal_in_finder", {{"path", (recordings / "nemba_recording_2.ogg").string()}})), false);

  testing::write_bytes(recordings / "nemba_recording_3.wav", 10);
  EXPECT_EQ(Router::json(r.call("list_orphaned_recordings", Json::object())), Json::array());
  EXPECT_EQ(Router::json(r.call("cleanup_recording_file", {{"path", path}})), nullptr);
  EXPECT_FALSE(fs::exists(file));
  testing::write_bytes(r.folders.temp() / "nemba_recording_4.ogg", 10);
  // Two files are left to clean once _1.ogg is gone: _3.wav in the recordings folder and _4.ogg in
  // the temporary folder.
  EXPECT_EQ(Router::json(r.call("cleanup_orphaned_recording_files", Json::object())), 2);
}

TEST(RecordingFileCommands, CompressionsRunOnThePool) {
  Router r;
  auto wav = r.folders.temp() / "nemba_recording_5.wav";
  testing::write_wav(wav, testing::test_signal(48000, 48000));
  // 48000 samples at 48000 Hz give a durationSec of 1.0; the .ogg takes the WAV's stem in the same
  // folder.
  Json opus = Router::json(r.call("compress_recording_file_opus", {{"path", wav.string()}}));
  auto ogg = r.folders.temp() / "nemba_recording_5.ogg";
  EXPECT_EQ(opus, (Json{{"filePath", ogg.string()}, {"durationSec", 1.0}, {"fileSize", fs::file_size(ogg)},
                        {"sampleRate", 48000}}));
  // The second attempt fails because the first compression removed its WAV.
  EXPECT_EQ(r.call("compress_recording_file_opus", {{"path", wav.string()}}).error(),
            "failed to open WAV: No such file or directory (os error 2)");

  // The WAV is written again because the Opus compression removed it.
  testing::write_wav(wav, testing::test_signal(48000, 48000));
  Json m4a = Router::json(r.call("compress_recording_file", {{"path", wav.string()}}));
  EXPECT_EQ(m4a["filePath"], (r.folders.temp() / "nemba_recording_5.m4a").string());
  EXPECT_EQ(r.call("compress_recording_file", {{"path", wav.string()}}).error(), "WAV file not found: " + wav.string());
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
  // No output file is made for a refused input.
  EXPECT_FALSE(fs::exists(r.folders.temp() / "meeting.ogg"));
  EXPECT_FALSE(fs::exists(r.folders.temp() / "meeting.m4a"));
}

}  // namespace
}  // namespace nemba
