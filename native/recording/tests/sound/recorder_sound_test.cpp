// The recorder against a real sound server: a private PulseAudio daemon that
// the test's runner (tests/sound/pulse_fixture.sh) starts and stops. Tones
// are made with sox and played with paplay: into "mic_feed" for what the
// built-in microphone hears, into "speakers" (the default sink) for what the
// computer plays.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "fake_app.h"
#include "recording_manager.h"
#include "self_test.h"
#include "test_support.h"

extern char** environ;

namespace nemba {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;

pid_t spawn(std::vector<std::string> argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

int wait_exit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(std::vector<std::string> argv) {
  pid_t pid = spawn(std::move(argv));
  return pid < 0 ? -1 : wait_exit(pid);
}

// paplay of one tone, stopped by its PID.
class Player {
 public:
  Player(const std::filesystem::path& tone, const std::string& sink)
      : pid_(spawn({"paplay", "--device=" + sink, tone.string()})) {}
  ~Player() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    wait_exit(pid_);
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_;
};

// Amplitude of the `hz` component (Hann-windowed single-bin DFT).
double tone_amplitude(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count, double hz,
                      double rate = 48000) {
  double re = 0, im = 0, window_sum = 0;
  for (std::size_t n = 0; n < count; ++n) {
    double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / (count - 1));
    double x = samples[from + n] / 32768.0;
    double phase = 2 * std::numbers::pi * hz * n / rate;
    re += w * x * std::cos(phase);
    im -= w * x * std::sin(phase);
    window_sum += w;
  }
  return 2 * std::hypot(re, im) / window_sum;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class RecorderSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tones = new ScratchDir;
    ASSERT_EQ(run({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", (tones->path() / "mic.wav").string(), "synth",
                   "30", "sine", "440", "vol", "0.3"}),
              0);
    ASSERT_EQ(run({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", (tones->path() / "system.wav").string(),
                   "synth", "30", "sine", "1000", "vol", "0.5"}),
              0);
  }
  static void TearDownTestSuite() { delete tones; }

  void SetUp() override {
    auto created = RecordingManager::create();
    ASSERT_TRUE(created);
    manager = created.value();
  }
  void TearDown() override { (void)manager->discard(); }

  RecordingResult record(std::chrono::milliseconds how_long, bool system_audio) {
    auto started = manager->start(dir.path(), app, system_audio);
    EXPECT_TRUE(started) << started.error();
    std::this_thread::sleep_for(how_long);
    auto result = manager->stop();
    EXPECT_TRUE(result) << result.error();
    return result ? result.value() : RecordingResult{};
  }

  static inline ScratchDir* tones = nullptr;
  ScratchDir dir;
  FakeApp app;
  std::shared_ptr<RecordingManager> manager;
};

TEST_F(RecorderSound, ThreeSecondsOfTheMicrophone) {
  Player mic(tones->path() / "mic.wav", "mic_feed");
  ASSERT_TRUE(mic.started());
  std::this_thread::sleep_for(300ms);
  RecordingResult r = record(3000ms, false);

  auto bytes = read_bytes(r.file_path);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u32_at(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32_at(bytes, 16), 16u);
  EXPECT_EQ(bytes[20] | (bytes[21] << 8), 1);  // integer PCM
  EXPECT_EQ(bytes[22] | (bytes[23] << 8), 1);  // mono
  EXPECT_EQ(u32_at(bytes, 24), 48000u);
  EXPECT_EQ(u32_at(bytes, 28), 96000u);
  EXPECT_EQ(bytes[32] | (bytes[33] << 8), 2);
  EXPECT_EQ(bytes[34] | (bytes[35] << 8), 16);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(u32_at(bytes, 40), bytes.size() - 44);

  EXPECT_EQ(r.sample_rate, 48000u);
  EXPECT_EQ(r.file_size, bytes.size());
  EXPECT_NEAR(r.duration_sec, 3.0, 0.3);
  auto samples = wav_samples(r.file_path);
  ASSERT_GT(samples.size(), 96000u);
  std::size_t from = samples.size() - 48000;
  EXPECT_NEAR(tone_amplitude(samples, from, 48000, 440), 0.3, 0.05);
  EXPECT_LT(tone_amplitude(samples, from, 48000, 1000), 0.01);
}

TEST_F(RecorderSound, SystemAudioIsMixedInAtItsGain) {
  Player mic(tones->path() / "mic.wav", "mic_feed");
  Player system(tones->path() / "system.wav", "speakers");
  ASSERT_TRUE(mic.started() && system.started());
  std::this_thread::sleep_for(300ms);
  RecordingResult r = record(3000ms, true);
  auto samples = wav_samples(r.file_path);
  ASSERT_GT(samples.size(), 96000u);
  // The last 1.5 s (system audio runs by then) in 100 ms windows; the median
  // window, so that a player starved by a busy machine does not decide.
  std::vector<double> mic_levels, system_levels;
  for (std::size_t from = samples.size() - 72000; from + 4800 <= samples.size(); from += 4800) {
    mic_levels.push_back(tone_amplitude(samples, from, 4800, 440));
    system_levels.push_back(tone_amplitude(samples, from, 4800, 1000));
  }
  EXPECT_NEAR(median(mic_levels), 0.3, 0.05) << ::testing::PrintToString(mic_levels);
  EXPECT_NEAR(median(system_levels), 0.5 * 0.85, 0.05) << ::testing::PrintToString(system_levels);
}

TEST_F(RecorderSound, LiveTapSendsTenFramesASecond) {
  Player mic(tones->path() / "mic.wav", "mic_feed");
  RecordingResult r = record(2000ms, false);
  std::lock_guard lock(app.mutex);
  EXPECT_NEAR(static_cast<double>(app.events.size()), 20.0, 3.0);
  for (const auto& [name, payload] : app.events) {
    EXPECT_EQ(name, "nemba:recording:pcm-frame");
    EXPECT_EQ(payload["b64"].get<std::string>().size(), 4268u);
  }
}

TEST_F(RecorderSound, SelfTestHearsPlayingAudioAndReportsSilence) {
  {
    Player system(tones->path() / "system.wav", "speakers");
    std::this_thread::sleep_for(300ms);
    auto working = run_system_audio_self_test();
    EXPECT_TRUE(working.available && working.started);
    EXPECT_EQ(working.sample_rate, 48000u);
    EXPECT_NEAR(static_cast<double>(working.frames), 86400.0, 8640.0);
    EXPECT_NEAR(working.peak, 0.5, 0.05);
    EXPECT_TRUE(working.message.starts_with("Working — captured ")) << working.message;
  }
  auto silent = run_system_audio_self_test();
  EXPECT_TRUE(silent.started);
  EXPECT_NEAR(static_cast<double>(silent.frames), 86400.0, 8640.0);
  EXPECT_TRUE(silent.message.starts_with("Tap is running (")) << silent.message;
  EXPECT_NE(silent.message.find("but the audio was silent"), std::string::npos);
}

// Runs on its own server: it takes the microphone away.
TEST_F(RecorderSound, NoMicrophoneRefusesToStartAndLeavesNoFile) {
  ASSERT_EQ(run({"pactl", "unload-module", "module-remap-source"}), 0);
  auto started = manager->start(dir.path(), app, true);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "No microphone found. Please connect a microphone.");
  EXPECT_FALSE(manager->flags().is_recording);
  EXPECT_TRUE(files_in(dir.path()).empty());
}

}  // namespace
}  // namespace nemba
