// The manager and its audio thread against the scripted platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lib/tests/fake_app.h"
#include "platform/fake/fake_capture_control.h"
#include "platform/nemba_capture.h"
#include "recording/pcm_tap.h"
#include "recording/recording_commands.h"
#include "recording/recording_files.h"
#include "recording/recording_manager.h"
#include "recording/system_mixer.h"
#include "recording/tests/test_support.h"
#include "system_audio/system_audio_commands.h"

namespace nemba {
namespace {

using namespace testing_support;

// Sets only the one step named by the member pointer to fail with `text`, on a fresh
// InputFailures, so every other step of the scripted input keeps its default behaviour.
void fail_input(std::optional<std::string> fake_capture::InputFailures::*step, const char* text) {
  fake_capture::InputFailures failures;
  failures.*step = text;
  fake_capture::set_input_failures(failures);
}

// Each test gets a freshly reset scripted platform, its own manager, a scratch folder and a fake
// app. TearDown ends any recording still open and waits until no system-audio capturer is alive,
// so a held or late start from one test cannot reach into the next.
class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_capture::reset();
    auto created = RecordingManager::create();
    ASSERT_TRUE(created);
    manager = created.value();
  }
  void TearDown() override {
    (void)manager->discard();
    // Start threads of system audio end on their own; wait for them.
    fake_capture::release_sysaudio_starts();
    EXPECT_TRUE(eventually([] { return fake_capture::live_sysaudio_capturers() == 0; }));
  }
  Result<void> start(bool system_audio = false) { return manager->start(dir.path(), app, system_audio); }
  // Rewrites the sample format of each source the scripted server lists and keeps the rest of the
  // server as it was; used to offer a format the recorder refuses.
  void set_default_format(audio::SampleFormat format) {
    auto server = fake_capture::server();
    for (auto& source : server.sources) source.format = format;
    fake_capture::set_server(server);
  }

  ScratchDir dir;
  FakeApp app;
  std::shared_ptr<RecordingManager> manager;
};

// Stop, pause and resume need a recording in progress. A second start is refused even while
// paused, and the stream from the first start stays the only one open.
TEST_F(Recorder, RefusalsWhileIdleAndWhileRecording) {
  EXPECT_EQ(manager->stop().error(), "Not recording");
  EXPECT_EQ(manager->pause().error(), "Not recording");
  EXPECT_EQ(manager->resume().error(), "Not recording");
  EXPECT_TRUE(manager->discard());  // idle: nothing to do, not an error

  ASSERT_TRUE(start());
  EXPECT_TRUE(manager->flags().is_recording);
  EXPECT_EQ(start().error(), "Already recording");
  ASSERT_TRUE(manager->pause());
  EXPECT_EQ(start().error(), "Already recording");
  EXPECT_EQ(fake_capture::open_streams().size(), 1u);
}

// Every question a start asks of the sound server goes over one connection.
TEST_F(Recorder, AStartOpensOneConnectionToTheServer) {
  // Counted as a difference, so that connections opened by SetUp or earlier questions do not
  // matter.
  const std::size_t before = fake_capture::server_connections();
  ASSERT_TRUE(start());
  EXPECT_EQ(fake_capture::server_connections() - before, 1u);
  ASSERT_TRUE(manager->stop());
  // Outside a start each question still opens its own.
  EXPECT_EQ(nemba_mic_permission_status(), 3);
  EXPECT_EQ(fake_capture::server_connections() - before, 2u);
}

// Each case scripts one failure and then starts with system audio. The answer must be that exact
// text, with nothing left behind: flags clear, no file, no open stream, no system-audio capturer.
TEST_F(Recorder, StartErrorsLeaveTheStateIdleAndNoFile) {
  struct Case {
    std::function<void()> script;
    std::string error;
  };
  const std::vector<Case> cases = {
      {[] { fake_capture::set_server({}); }, "No microphone found. Please connect a microphone."},
      {[] { fail_input(&fake_capture::InputFailures::config, "device busy"); },
       "Microphone config error: device busy"},
      {[this] { set_default_format(audio::SampleFormat::I32); },
       "Unsupported audio format (I32). Please try a different microphone."},
      {[] { fail_input(&fake_capture::InputFailures::build, "no such source"); },
       "Failed to open mic stream: no such source"},
      {[] { fail_input(&fake_capture::InputFailures::play, "server gone"); },
       "Failed to start recording: server gone"},
  };
  for (const Case& c : cases) {
    // Reset per case so one case's scripted failure does not carry into the next.
    fake_capture::reset();
    c.script();
    auto started = start(true);
    ASSERT_FALSE(started) << c.error;
    EXPECT_EQ(started.error(), c.error);
    EXPECT_FALSE(manager->flags().is_recording);
    EXPECT_FALSE(manager->flags().is_paused);
    EXPECT_TRUE(files_in(dir.path()).empty()) << c.error;
    EXPECT_TRUE(fake_capture::open_streams().empty()) << c.error;
    // The system-audio start may still be winding down on its own thread, so its capturer is
    // waited for rather than checked at once.
    EXPECT_TRUE(eventually([] { return fake_capture::live_sysaudio_capturers() == 0; })) << c.error;
  }
  fake_capture::reset();
  ASSERT_TRUE(start());  // a failed start leaves the recorder usable

  // A plain file stands where the parent folder should be, so creating "recordings" beneath it
  // fails with the operating system's error text.
  auto folder_is_a_file = dir.path() / "plain";
  { std::ofstream(folder_is_a_file) << "x"; }
  // Ends the recording started just above, so the next start is not refused as already recording.
  ASSERT_TRUE(manager->discard());
  auto blocked = manager->start(folder_is_a_file / "recordings", app, false);
  EXPECT_EQ(blocked.error(), "Failed to create recordings dir: Not a directory (os error 20)");
}

// 4800 samples at 48 kHz make 0.1 s, and at two bytes a sample 9600 bytes after the 44-byte
// header. The value 0.25 becomes 8191 because 0.25 × 32767 = 8191.75 is truncated.
TEST_F(Recorder, StopAnswersTheFileWithItsSamples) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(fake_capture::push_input_block(std::vector<float>(4800, 0.25f)));
  auto result = manager->stop();
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(manager->flags().is_recording);
  const RecordingResult& r = result.value();
  EXPECT_EQ(std::filesystem::path(r.file_path).parent_path(), dir.path());
  EXPECT_TRUE(std::filesystem::path(r.file_path).filename().string().starts_with("nemba_recording_"));
  EXPECT_EQ(r.sample_rate, 48000u);
  EXPECT_DOUBLE_EQ(r.duration_sec, 0.1);
  EXPECT_EQ(r.file_size, 44u + 9600u);
  EXPECT_EQ(wav_samples(r.file_path), std::vector<std::int16_t>(4800, 8191));
  EXPECT_TRUE(fake_capture::open_streams().empty());
  EXPECT_EQ(manager->stop().error(), "Not recording");
}

// Any window may clean up the leftovers at any time: never the recording in progress.
TEST_F(Recorder, OrphanCleanupLeavesTheRecordingInProgress) {
  // Named like a recording so the cleanup takes it for a leftover.
  auto leftover = dir.path() / "nemba_recording_1.wav";
  std::ofstream(leftover) << "left by a crash";
  ASSERT_TRUE(start());
  ASSERT_TRUE(fake_capture::push_input_block(std::vector<float>(4800, 0.25f)));
  const RecordingFolders allowed({dir.path()});
  // Captures what the cleanup prints; the line telling why the live file was kept is looked for
  // below.
  StdoutToFile out;
  // Only the leftover is counted and removed. The file being recorded is skipped, and the block
  // pushed after the cleanup still lands in it: 9600 samples, 19200 bytes.
  EXPECT_EQ(cleanup_orphaned_recording_files({dir.path()}, allowed), 1u);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  ASSERT_TRUE(fake_capture::push_input_block(std::vector<float>(4800, 0.25f)));

  auto result = manager->stop();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value().file_size, 44u + 19200u);
  EXPECT_EQ(wav_samples(result.value().file_path), std::vector<std::int16_t>(9600, 8191));
  EXPECT_NE(out.text().find("[Recording] kept \"" + result.value().file_path + "\": it is being recorded"),
            std::string::npos)
      << out.text();
  // Stopped, it is a leftover like any other.
  EXPECT_EQ(cleanup_orphaned_recording_files({dir.path()}, allowed), 1u);
  EXPECT_FALSE(std::filesystem::exists(result.value().file_path));
}

// The value k/100 tags each cycle. Odd cycles are stopped and kept, even ones discarded, so kept
// file i must hold only (2i+1)/100. Exactly three files on disk shows that no discarded file
// survived and none was overwritten.
TEST_F(Recorder, RapidCyclesEachFileHoldsOnlyItsOwnSamples) {
  std::vector<std::string> paths;
  for (int k = 1; k <= 6; ++k) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(fake_capture::push_input_block(std::vector<float>(480, k / 100.0f)));
    if (k % 2 == 0) {
      ASSERT_TRUE(manager->discard());
      continue;
    }
    auto result = manager->stop();
    ASSERT_TRUE(result) << result.error();
    paths.push_back(result.value().file_path);
  }
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(files_in(dir.path()).size(), 3u);  // discarded files are gone, none overwritten
  for (std::size_t i = 0; i < paths.size(); ++i) {
    float value = static_cast<float>(2 * i + 1) / 100.0f;
    EXPECT_EQ(wav_samples(paths[i]), std::vector<std::int16_t>(480, to_pcm16(value))) << paths[i];
  }
}

TEST_F(Recorder, BlocksArrivingDuringCyclesLandWholeInOneFileOnly) {
  // A feeder stands in for the device thread: block k holds the value k + 1.
  std::atomic<bool> done{false};
  std::atomic<int> taken{0};
  // Each value is (k+1.5)/32767, so truncation turns it into exactly k+1 as a 16-bit sample and
  // every block can be told apart in the files.
  std::thread feeder([&] {
    for (int k = 0; !done && k < 30000; ++k) {
      float value = (static_cast<float>(k + 1) + 0.5f) / 32767.0f;
      // A false answer means the block was not taken, for example between cycles; that value is
      // skipped and the feeder yields.
      if (fake_capture::push_input_block(std::vector<float>(480, value))) {
        ++taken;
      } else {
        std::this_thread::yield();
      }
    }
  });
  std::vector<std::string> paths;
  for (int cycle = 0; cycle < 20; ++cycle) {
    ASSERT_TRUE(start());
    // On a loaded machine the feeder may not run for a while: each cycle waits for a block or two.
    const int before = taken.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The wait's answer is not asserted. A cycle may end with no blocks at all; only the total
    // over every cycle is checked at the end.
    eventually([&] { return taken.load() >= before + 2; });
    auto result = manager->stop();
    ASSERT_TRUE(result) << result.error();
    paths.push_back(result.value().file_path);
  }
  done = true;
  feeder.join();
  // Every file must consist of whole 480-sample blocks, each holding one value, and no value may
  // appear in two files. Otherwise a block was split across a stop or written twice.
  std::set<std::int16_t> seen;
  for (const auto& path : paths) {
    auto samples = wav_samples(path);
    ASSERT_EQ(samples.size() % 480, 0u) << path;
    for (std::size_t at = 0; at < samples.size(); at += 480) {
      ASSERT_EQ(std::count(samples.begin() + at, samples.begin() + at + 480, samples[at]), 480) << path;
      EXPECT_TRUE(seen.insert(samples[at]).second) << "block " << samples[at] << " in two files";
    }
  }
  EXPECT_GT(seen.size(), 20u);  // the recordings did receive blocks
}

// The system-audio start is held while the recording stops. Once released, the start must destroy
// its tap rather than publish it, so the "capture started" line never appears.
TEST_F(Recorder, StopDuringAHeldSystemAudioStartTearsTheTapDown) {
  fake_capture::hold_sysaudio_starts();
  std::string out;
  {
    StdoutToFile captured;
    ASSERT_TRUE(start(true));
    ASSERT_TRUE(fake_capture::wait_for_held_sysaudio_starts(1, std::chrono::seconds(5)));
    ASSERT_TRUE(manager->stop());
    fake_capture::release_sysaudio_starts();
    EXPECT_TRUE(eventually([] { return fake_capture::live_sysaudio_capturers() == 0; }));
    // The start thread prints its line after it has destroyed the tap.
    EXPECT_TRUE(eventually([&] {
      return captured.text().find("[Recording] system-audio start superseded — tap torn down") !=
             std::string::npos;
    })) << captured.text();
    out = captured.text();
  }
  EXPECT_EQ(out.find("[Recording] system-audio capture started"), std::string::npos) << out;
}

// Two held starts, one for each recording. After the release only the second start's capturer may
// stay alive and running.
TEST_F(Recorder, AStartThatOutlivesItsRecordingLeavesTheNextOneItsOwnTap) {
  fake_capture::hold_sysaudio_starts();
  ASSERT_TRUE(start(true));
  ASSERT_TRUE(fake_capture::wait_for_held_sysaudio_starts(1, std::chrono::seconds(5)));
  ASSERT_TRUE(manager->stop());
  ASSERT_TRUE(start(true));
  ASSERT_TRUE(fake_capture::wait_for_held_sysaudio_starts(2, std::chrono::seconds(5)));
  {
    StdoutToFile captured;
    fake_capture::release_sysaudio_starts();
    // The old start tears its tap down; the new one publishes.
    EXPECT_TRUE(eventually([] {
      return fake_capture::live_sysaudio_capturers() == 1 && fake_capture::running_sysaudio_capturers() == 1;
    }));
    EXPECT_TRUE(eventually([&] {
      return captured.text().find("[Recording] system-audio capture started") != std::string::npos;
    }));
  }
  // The frames wait in the new tap until the first block after the hand-over
  // drains them: one reserve's worth, played out from that block on; blocks
  // before it mix silence.
  const std::ptrdiff_t reserve = 48000 * system_reserve_ms / 1000;
  // One reserve of system audio, computed as the mixer computes it: 48000 × milliseconds / 1000.
  fake_capture::push_system_frames(std::vector<float>(reserve, 0.4f), 1, 48000);
  // The short sleeps let the audio thread handle each block before the next one comes, so the
  // frames are drained by a microphone block rather than all at once.
  for (int k = 0; k < 20; ++k) {
    ASSERT_TRUE(fake_capture::push_input_block(std::vector<float>(480, 0.1f)));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto result = manager->stop();
  ASSERT_TRUE(result);
  auto samples = wav_samples(result.value().file_path);
  ASSERT_EQ(samples.size(), 20u * 480u);
  // The first mixed sample must sit on a block boundary, and exactly one reserve of mixed samples
  // must follow. Every other sample is plain microphone at 0.1.
  auto mixed = std::find(samples.begin(), samples.end(), to_pcm16(0.1f + 0.4f * 0.85f));
  ASSERT_LE(mixed - samples.begin() + reserve, std::ssize(samples));
  EXPECT_EQ((mixed - samples.begin()) % 480, 0);
  EXPECT_EQ(std::count(mixed, mixed + reserve, to_pcm16(0.1f + 0.4f * 0.85f)), reserve);
  EXPECT_EQ(std::count(samples.begin(), samples.end(), to_pcm16(0.1f)), std::ssize(samples) - reserve);
  EXPECT_TRUE(eventually([] { return fake_capture::live_sysaudio_capturers() == 0; }));
}

// The 4800-sample block pushed while paused is dropped. Resume moves the silence clock forward,
// and only the 480 samples pushed after the resume reach the file.
TEST_F(Recorder, PausedBlocksAreDroppedAndResumeRestartsTheSilence) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(manager->pause());
  EXPECT_TRUE(manager->flags().is_paused);
  ASSERT_TRUE(fake_capture::push_input_block(std::vector<float>(4800, 0.5f)));
  std::uint64_t before = manager->flags().last_sound_ms;
  // Lets time pass, so that the silence clock set by the resume is strictly later than the reading
  // taken before it.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(manager->resume());
  EXPECT_FALSE(manager->flags().is_paused);
  EXPECT_GT(manager->flags().last_sound_ms, before);
  ASSERT_TRUE(fake_capture::push_input_block(std::vector<float>(480, 0.5f)));
  auto result = manager->stop();
  ASSERT_TRUE(result);
  EXPECT_EQ(wav_samples(result.value().file_path).size(), 480u);
  EXPECT_TRUE(app.events.empty());  // fewer than 1600 tap samples reached the tap
}

// A device labelled 48 kHz delivers 16000 samples in about a second. On a clean stop the header's
// rate (offset 24) and byte rate (offset 28, two bytes × rate) read 16000 and the duration is 1 s.
// After a stream error the labelled 48000 stays and the duration is 1/3 s.
TEST_F(Recorder, HeaderIsRepairedUnlessTheStreamFaulted) {
  // A device labelled 48 kHz that delivers 16000 samples a second.
  for (bool faulted : {false, true}) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(fake_capture::push_input_block(std::vector<float>(16000, 0.1f)));
    // About a second has to pass for the repaired header to read the 16000 samples as 16000 a
    // second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    if (faulted) {
      ASSERT_TRUE(fake_capture::raise_stream_error("device went away"));
    }
    auto result = manager->stop();
    ASSERT_TRUE(result) << result.error();
    auto bytes = read_bytes(result.value().file_path);
    std::uint32_t expected = faulted ? 48000 : 16000;
    EXPECT_EQ(result.value().sample_rate, expected) << faulted;
    EXPECT_EQ(u32_at(bytes, 24), expected);
    EXPECT_EQ(u32_at(bytes, 28), 2 * expected);
    EXPECT_DOUBLE_EQ(result.value().duration_sec, 16000.0 / expected);
  }
}

// Runs one of the rows' bodies directly, on the calling thread.
CommandAnswer run_row(const CommandTable& table, const char* name, const Json& args,
                      CommandContext& context) {
  // An unknown name finds no row; the expectation reports it, and a failed answer is returned
  // instead of dereferencing null.
  const CommandRow* row = table.find(name);
  EXPECT_NE(row, nullptr) << name;
  if (row == nullptr) return fail("no such row");
  CommandPayload payload{args};
  return row->body(CommandArgs(name, payload), context);
}

TEST_F(Recorder, CommandsTakeTheirArgumentsAndAnswerNull) {
  CommandTable table;
  table.add(recording_commands(manager));
  app.data_dir = dir.path();
  CommandContext context{app};
  auto command = [&](const char* name, const Json& args) { return run_row(table, name, args, context); };
  // A null captureSystemAudio counts as true; the one running system-audio capturer below shows
  // it.
  Json with_null = {{"captureSystemAudio", nullptr}};
  auto started = command("start_recording", with_null);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(std::get<Json>(started.value()), nullptr);
  EXPECT_TRUE(eventually([] { return fake_capture::running_sysaudio_capturers() == 1; }));  // null means true
  // The start creates "recordings" beneath the app's data directory.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "recordings"));

  Json none = Json::object();
  auto silence = command("recording_silence_seconds", none);
  // Just after the start there has been less than a second of silence.
  EXPECT_LT(std::get<Json>(silence.value()).get<double>(), 1.0);
  auto status = [&] { return std::get<Json>(command("recording_status", none).value()); };
  EXPECT_EQ(status()["recording"], true);
  EXPECT_EQ(status()["paused"], false);
  ASSERT_TRUE(command("pause_recording", none));
  Json paused = status();
  EXPECT_EQ(paused["paused"], true);
  EXPECT_GE(paused["elapsedSec"].get<double>(), 0.0);
  EXPECT_EQ(status()["elapsedSec"], paused["elapsedSec"]);  // the clock stands while paused
  auto stopped = command("stop_recording", none);
  ASSERT_TRUE(stopped);
  const Json& answer = std::get<Json>(stopped.value());
  EXPECT_EQ(answer["sampleRate"], 48000);
  EXPECT_TRUE(answer["filePath"].get<std::string>().starts_with((dir.path() / "recordings").string()));
  EXPECT_EQ(std::get<Json>(command("discard_recording", none).value()), nullptr);
  // After the discard the status is fully reset, with elapsedSec back to 0.
  EXPECT_EQ(status().dump(), R"({"recording":false,"paused":false,"elapsedSec":0.0})");

  // A string where a boolean is expected is refused, and the message names the argument and the
  // command.
  Json wrong = {{"captureSystemAudio", "no"}};
  auto refused = command("start_recording", wrong);
  EXPECT_EQ(refused.error(),
            "invalid args `captureSystemAudio` for command `start_recording`: invalid type: string \"no\", "
            "expected a "
            "boolean");
  // With no data directory the start fails before any recording begins.
  app.data_dir.clear();
  EXPECT_EQ(command("start_recording", none).error(), "app_data_dir: no home directory");
}

// These rows answer without a manager: the status reads not recording, silence reads 0 and discard
// answers null. After set_unreachable(1) the microphone status reads 2 and the system-audio
// request reads false, and no capturer is left alive.
TEST(RecorderCommands, PermissionReadings) {
  fake_capture::reset();
  FakeApp app;
  CommandTable table;  // no recorder needed for these
  table.add(recording_commands(nullptr));
  table.add(system_audio_commands());
  CommandContext context{app};
  auto answer = [&](const char* name) {
    auto result = run_row(table, name, Json::object(), context);
    EXPECT_TRUE(result) << name;
    return std::get<Json>(result.value());
  };
  EXPECT_EQ(answer("microphone_permission_status"), 3);  // the server accepted us
  EXPECT_EQ(answer("request_microphone_permission"), nullptr);
  EXPECT_EQ(fake_capture::mic_permission_requests(), 1u);
  EXPECT_EQ(answer("system_audio_permission_status"), true);
  EXPECT_EQ(answer("request_system_audio_permission"), true);
  EXPECT_EQ(answer("recording_silence_seconds"), 0.0);
  EXPECT_EQ(answer("recording_status")["recording"], false);
  EXPECT_EQ(answer("discard_recording"), nullptr);
  fake_capture::set_unreachable(1);  // access refused
  EXPECT_EQ(answer("microphone_permission_status"), 2);
  EXPECT_EQ(answer("request_system_audio_permission"), false);
  EXPECT_EQ(fake_capture::live_sysaudio_capturers(), 0u);
}

// With the receiver dropped before any command, stop reports that the audio thread is not running.
// A thread that takes a command but never replies makes discard report that it did not respond.
TEST(RecorderChannel, AGoneAudioThreadIsReported) {
  auto flags = std::make_shared<RecordingFlags>();
  flags->is_recording = true;
  {
    auto [sender, receiver] = make_channel<AudioCommand>();
    // The empty std::thread stands for an audio thread that was never started; the channel alone
    // decides the answer.
    RecordingManager orphan(flags, std::make_shared<WriterState>(), std::move(sender), std::thread());
    { auto gone = std::move(receiver); }
    EXPECT_EQ(orphan.stop().error(), "Audio thread not running");
  }
  auto [sender, receiver] = make_channel<AudioCommand>();
  std::thread silent([receiver = std::move(receiver)]() mutable {
    // The command, and with it the way to reply, is destroyed when the lambda returns.
    auto command = receiver.receive();  // dropped without a reply
  });
  RecordingManager manager(flags, std::make_shared<WriterState>(), std::move(sender), std::move(silent));
  EXPECT_EQ(manager.discard().error(), "Audio thread did not respond");
}

}  // namespace
}  // namespace nemba
