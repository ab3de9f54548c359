// The recorder against a real sound server: a private PulseAudio daemon that
// the test's runner (tests/sound/pulse_fixture.sh) starts and stops. Tones
// are made with sox and played with paplay: into "mic_feed" for what the
// built-in microphone hears, into "speakers" (the default sink) for what the
// computer plays.
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <numbers>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lib/tests/fake_app.h"
#include "recording/recording_manager.h"
#include "recording/tests/sound/tone_track.h"
#include "recording/tests/test_support.h"
#include "system_audio/self_test.h"

extern char** environ;

namespace nemba {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;

pid_t spawn(std::vector<std::string> argv, bool new_session = false) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (new_session) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? pid : -1;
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

// paplay of one tone, stopped by its PID. A long latency keeps the player
// itself from running dry on a busy machine.
class Player {
 public:
  Player(const std::filesystem::path& tone, const std::string& sink, int latency_ms = 0)
      : pid_(spawn(latency_ms > 0 ? std::vector<std::string>{"paplay", "--device=" + sink,
                                                             "--latency-msec=" + std::to_string(latency_ms),
                                                             tone.string()}
                                  : std::vector<std::string>{"paplay", "--device=" + sink, tone.string()})) {}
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
double tone_amplitude(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count,
                      double hz, double rate = 48000) {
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

// One busy loop per core this process may run on, as while a video call
// keeps the machine busy: each a shell spinning in a session of its own (as
// another program would), bounded by `timeout`, stopped by its PID.
class BusyCores {
 public:
  explicit BusyCores(std::chrono::seconds limit) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    for (int i = 0; i < std::max(count, 1); ++i) {
      pid_t pid = spawn({"timeout", std::to_string(limit.count()), "sh", "-c", "while :; do :; done"},
                        /*new_session=*/true);
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyCores() {
    for (pid_t pid : pids_) kill(pid, SIGTERM);  // timeout passes it on to its shell
    for (pid_t pid : pids_) wait_exit(pid);
  }
  std::size_t count() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

class RecorderSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tones = new ScratchDir;
    ASSERT_EQ(run({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", (tones->path() / "mic.wav").string(),
                   "synth", "30", "sine", "440", "vol", "0.3"}),
              0);
    ASSERT_EQ(run({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", (tones->path() / "system.wav").string(),
                   "synth", "30", "sine", "1000", "vol", "0.5"}),
              0);
    ASSERT_EQ(
        run({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16",
             (tones->path() / "steady_system.wav").string(), "synth", "30", "sine", "440", "vol", "0.5"}),
        0);
    ASSERT_EQ(run({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16",
                   (tones->path() / "steady_mic.wav").string(), "synth", "30", "sine", "2750", "vol", "0.3"}),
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

// The system stream arrives in bursts that do not line up with the
// microphone's blocks, the more so when every core is busy; the recorded
// system tone must still run on without a gap or a jump in phase, and the
// microphone's tone with it. Both are followed in 10 ms windows.
TEST_F(RecorderSound, SystemToneStaysContinuousOnABusyMachine) {
  constexpr double kRate = 48000;
  constexpr double kSystemLevel = 0.5 * 0.85;
  constexpr double kMicLevel = 0.3;
  Player mic(tones->path() / "steady_mic.wav", "mic_feed", 1000);
  Player system(tones->path() / "steady_system.wav", "speakers", 1000);
  ASSERT_TRUE(mic.started() && system.started());
  std::this_thread::sleep_for(1500ms);  // both players have filled their buffers

  RecordingResult r;
  std::size_t busy = 0;
  {
    BusyCores load(std::chrono::seconds(40));
    busy = load.count();
    r = record(15000ms, true);
  }
  auto samples = wav_samples(r.file_path);
  auto windows = track_tones(samples, kRate, 440, 2750, 480);
  ASSERT_GT(windows.size(), 1000u);

  // From shortly after system audio first comes in (its start thread takes a
  // moment) to the end of the file.
  auto first = std::find_if(windows.begin(), windows.end(),
                            [&](const ToneWindow& w) { return std::abs(w.tones[0]) > 0.5 * kSystemLevel; });
  ASSERT_NE(first, windows.end()) << "no system audio recorded";
  std::vector<ToneWindow> steady(std::min(first + 30, windows.end()), windows.end());
  ASSERT_GT(steady.size() * 480 / kRate, 12.0) << "system audio came in late";

  std::vector<double> system_levels, mic_levels;
  for (const auto& w : steady) {
    system_levels.push_back(std::abs(w.tones[0]));
    mic_levels.push_back(std::abs(w.tones[1]));
  }
  EXPECT_NEAR(median(system_levels), kSystemLevel, 0.03);
  EXPECT_NEAR(median(mic_levels), kMicLevel, 0.03);

  auto system_faults = discontinuities(steady, 0, kRate, kSystemLevel, 0.1, 0.9);
  auto mic_faults = discontinuities(steady, 1, kRate, kMicLevel, 0.1, 0.9);
  std::cout << "[ tones ] " << busy << " busy loops, " << steady.size()
            << " windows; system: " << system_faults.size()
            << " discontinuities, microphone: " << mic_faults.size() << std::endl;
  EXPECT_TRUE(system_faults.empty()) << describe(system_faults);
  EXPECT_TRUE(mic_faults.empty()) << describe(mic_faults);
}

// The analysis itself, on made-up recordings: the 440 Hz tone cut or slipped
// once, half a second in, while the 2750 Hz tone runs on; or a block of both
// missing, as when a microphone block is lost.
TEST(ToneTrack, FindsEachCutOrSlipInTheToneItHits) {
  struct Case {
    const char* name;
    std::size_t gap_at, gap, slip;  // samples: silence, then the tone resumes `slip` later
    bool both;                      // the fault hits both tones
    std::size_t found;
  };
  const Case cases[] = {
      {"clean", 0, 0, 0, false, 0},
      {"a slip of 2 samples", 24000, 0, 2, false, 1},
      {"a gap of 5 samples", 24100, 5, 0, false, 1},
      {"a 10 ms gap, then late by as much", 24200, 480, 480, false, 1},
      {"a lost block of both", 24300, 0, 480, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int16_t> samples(48000);
    for (std::size_t n = 0; n < samples.size(); ++n) {
      auto tone = [&](double hz, double level, bool hit) {
        if (!hit || n < c.gap_at) return level * std::cos(2 * std::numbers::pi * hz * n / 48000);
        if (n < c.gap_at + c.gap) return 0.0;
        return level * std::cos(2 * std::numbers::pi * hz * (n - c.slip - c.gap) / 48000);
      };
      samples[n] =
          static_cast<std::int16_t>(32767 * (tone(440, 0.425, c.slip + c.gap > 0) + tone(2750, 0.3, c.both)));
    }
    auto windows = track_tones(samples, 48000, 440, 2750, 480);
    EXPECT_EQ(discontinuities(windows, 0, 48000, 0.425, 0.1, 0.9).size(), c.found);
    EXPECT_EQ(discontinuities(windows, 1, 48000, 0.3, 0.1, 0.9).size(), c.both ? c.found : 0u);
  }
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

// The self test listens for 1.8 s of the clock; on a busy machine its sleep can
// run long, and then it rightly hears (and says) more. What it heard must lie
// between the time asked for and the time the call took.
struct TimedSelfTest {
  SystemAudioSelfTest result;
  double seconds_taken = 0.0;
};

static TimedSelfTest timed_self_test() {
  auto start = std::chrono::steady_clock::now();
  TimedSelfTest timed{run_system_audio_self_test(), 0.0};
  timed.seconds_taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return timed;
}

static void expect_heard_the_time_listened(const TimedSelfTest& timed, const std::string& message_start) {
  const auto& r = timed.result;
  EXPECT_GE(static_cast<double>(r.frames), 0.9 * 1.8 * 48000.0);
  EXPECT_LE(static_cast<double>(r.frames), (timed.seconds_taken + 0.1) * 48000.0);
  auto said = fmt::format("{}{:.1f} seconds", message_start, static_cast<double>(r.frames) / 48000.0);
  EXPECT_TRUE(r.message.starts_with(said)) << r.message << " (expected it to start with: " << said << ")";
}

TEST_F(RecorderSound, SelfTestHearsPlayingAudioAndReportsSilence) {
  {
    Player system(tones->path() / "system.wav", "speakers");
    std::this_thread::sleep_for(300ms);
    auto timed = timed_self_test();
    const auto& working = timed.result;
    EXPECT_TRUE(working.available && working.started);
    EXPECT_EQ(working.sample_rate, 48000u);
    EXPECT_NEAR(working.peak, 0.5, 0.05);
    expect_heard_the_time_listened(timed, "Working — Nemba heard this computer's audio for ");
  }
  auto timed = timed_self_test();
  const auto& silent = timed.result;
  EXPECT_TRUE(silent.started);
  expect_heard_the_time_listened(timed, "Nemba listened for ");
  EXPECT_NE(silent.message.find("but heard only silence"), std::string::npos);
  EXPECT_NE(silent.diagnostics.find("source=speakers.monitor"), std::string::npos) << silent.diagnostics;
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
