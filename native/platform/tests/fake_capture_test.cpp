// The capture functions and the system-audio capturer over the scripted fake.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "platform/fake/fake_capture_control.h"
#include "platform/input_stream/input_stream.h"
#include "platform/nemba_capture.h"

namespace {
namespace fake = nemba::fake_capture;
using namespace std::chrono_literals;

// Each test starts and ends with the fake reset, so scripted server state, failures, log lines and
// capturer counters never carry over from one test to the next.
class FakeCapture : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override { fake::reset(); }
};

// Looks up the source named "builtin_mic" in a copy of the fake's server state, so a test can edit
// it and then hand the copy back with set_server; it throws instead of returning nothing, which
// fails the test if the default state lacks that source.
nemba::platform::SourceInfo& builtin_of(nemba::platform::ServerState& server) {
  for (auto& source : server.sources) {
    if (source.name == "builtin_mic") return source;
  }
  throw std::logic_error("no builtin_mic");
}

// The name is copied with truncation and the call returns 1 when it copied anything: an 8-byte
// buffer holds 7 characters plus the terminator, giving "Built-i". A null buffer or a zero size
// returns 0.
TEST_F(FakeCapture, BuiltInNameIsCutToTheBuffer) {
  char small[8];
  EXPECT_EQ(nemba_builtin_input_device_name(small, sizeof small), 1);
  EXPECT_STREQ(small, "Built-i");
  char name[64];
  EXPECT_EQ(nemba_builtin_input_device_name(name, sizeof name), 1);
  EXPECT_STREQ(name, "Built-in Microphone");
  EXPECT_EQ(nemba_builtin_input_device_name(nullptr, 64), 0);
  EXPECT_EQ(nemba_builtin_input_device_name(name, 0), 0);

  auto server = fake::server();
  // A built-in source without a description makes the call return 0, and it still writes an empty
  // string over the name left by the previous call.
  builtin_of(server).description.reset();
  fake::set_server(server);
  EXPECT_EQ(nemba_builtin_input_device_name(name, sizeof name), 0);
  EXPECT_STREQ(name, "");
}

// Pinning a rate of 0 is refused with 0, while 48000 comes back as given and is what later reads
// report. The fake's default source stays the monitor even though forcing the built-in default
// returns 1, and nothing is logged.
TEST_F(FakeCapture, PinningAsksOurStreamsForTheRateAndLeavesTheServerAlone) {
  auto server = fake::server();
  builtin_of(server).rate = 44100;
  server.default_source = "speakers.monitor";
  fake::set_server(server);

  EXPECT_EQ(nemba_builtin_input_sample_rate(), 44100u);
  EXPECT_EQ(nemba_set_builtin_input_sample_rate(0), 0u);
  EXPECT_EQ(nemba_set_builtin_input_sample_rate(48000), 48000u);
  EXPECT_EQ(nemba_builtin_input_sample_rate(), 48000u);
  EXPECT_EQ(nemba_force_builtin_default_input(), 1);

  nemba::audio::Device device{"builtin_mic", "Built-in Microphone", true};
  auto config = nemba::audio::default_input_config(device);
  ASSERT_TRUE(config.ok());
  // The stream configuration for the built-in microphone sees the pinned 48000, not the 44100
  // scripted on the source.
  EXPECT_EQ(config.value().sample_rate, 48000u);
  EXPECT_EQ(fake::server().default_source, "speakers.monitor");
  EXPECT_EQ(builtin_of(server).rate, 44100u);
  EXPECT_TRUE(fake::log_lines().empty());
}

// A source reported as a USB headset no longer counts as built in, so forcing, pinning and reading
// its rate all answer 0; an unreachable server (error 6) also makes forcing answer 0.
TEST_F(FakeCapture, NoBuiltInMicrophone) {
  auto server = fake::server();
  builtin_of(server).form_factor = "headset";
  builtin_of(server).bus = "usb";
  fake::set_server(server);
  EXPECT_EQ(nemba_force_builtin_default_input(), 0);
  EXPECT_EQ(nemba_set_builtin_input_sample_rate(48000), 0u);
  EXPECT_EQ(nemba_builtin_input_sample_rate(), 0u);
  fake::set_unreachable(6);
  EXPECT_EQ(nemba_force_builtin_default_input(), 0);
}

// Each case scripts the fake, then checks the return of running_somewhere, the value it writes to
// its out parameter, and the microphone permission status. The statuses seen are 3 with a
// reachable server, 2 when the server refused access (error 1) and 0 when there is none (error 6).
TEST_F(FakeCapture, RunningSomewhereAndPermissionReadings) {
  struct Case {
    const char* what;
    std::function<void()> script;
    int answer;
    int running;
    int mic_status;
  };
  const Case cases[] = {
      {"idle default source", [] {}, 1, 0, 3},
      {"recording default source",
       [] {
         auto server = fake::server();
         builtin_of(server).running = true;
         fake::set_server(server);
       },
       1, 1, 3},
      {"default source is a monitor",
       [] {
         auto server = fake::server();
         server.default_source = "speakers.monitor";
         fake::set_server(server);
       },
       0, -1, 3},
      {"no default source",
       [] {
         auto server = fake::server();
         server.default_source.clear();
         fake::set_server(server);
       },
       0, -1, 3},
      {"server refused access", [] { fake::set_unreachable(1); }, 0, -1, 2},
      {"no server", [] { fake::set_unreachable(6); }, 0, -1, 0},
  };
  for (const auto& c : cases) {
    // The fixture resets only per test, so each case resets here before its script runs.
    fake::reset();
    c.script();
    // Starting at -1 shows that a call answering 0 leaves the out parameter untouched.
    int running = -1;
    EXPECT_EQ(nemba_default_input_running_somewhere(&running), c.answer) << c.what;
    EXPECT_EQ(running, c.running) << c.what;
    EXPECT_EQ(nemba_mic_permission_status(), c.mic_status) << c.what;
  }
  // A null out parameter is answered with 0.
  EXPECT_EQ(nemba_default_input_running_somewhere(nullptr), 0);
  // The request reaches the fake exactly once per call, and the system-audio permission reads 1 in
  // the unscripted fake.
  nemba_mic_request_permission();
  EXPECT_EQ(fake::mic_permission_requests(), 1u);
  EXPECT_EQ(nemba_sysaudio_permission_status(), 1);
}

// Everything collect receives: the mono samples in order, and one rate per callback. The mutex is
// taken by collect on every call.
struct Frames {
  std::mutex mutex;
  std::vector<float> samples;
  std::vector<uint32_t> rates;
};

// The capturer hands over mono samples, so `frames` samples are appended per call, and the rate of
// that buffer is recorded once.
void collect(void* user_data, const float* samples, size_t frames, uint32_t rate) {
  auto* collected = static_cast<Frames*>(user_data);
  std::lock_guard lock(collected->mutex);
  collected->samples.insert(collected->samples.end(), samples, samples + frames);
  collected->rates.push_back(rate);
}

// The buffer is pre-filled with 'x', so a missing terminator would show as trailing x's; the
// string ends at the first NUL the call wrote.
std::string diagnostics_of(nemba_sysaudio_capturer* capturer, size_t size = 1024) {
  std::vector<char> buffer(size, 'x');
  nemba_sysaudio_diagnostics(capturer, buffer.data(), buffer.size());
  return buffer.data();
}

// Stereo buffers are averaged into mono, a mono buffer larger than the capturer's stack buffer
// passes through whole, and only the first buffer, the start and a rate change are logged.
TEST_F(FakeCapture, SystemAudioMixesDownAndLogsTheFirstBufferOnce) {
  Frames frames;
  nemba_sysaudio_capturer* capturer = nemba_sysaudio_create();
  nemba_sysaudio_set_callback(capturer, collect, &frames);
  ASSERT_EQ(nemba_sysaudio_start(capturer), 1);
  // A second start on a running capturer also answers 1, and the log shows a single "started"
  // line.
  ASSERT_EQ(nemba_sysaudio_start(capturer), 1);

  std::vector<float> stereo(1024);
  for (size_t i = 0; i < 512; ++i) {
    stereo[2 * i] = 0.5f;
    // The left channel is fixed and the right one rises, so each mixed frame differs: frame 0
    // mixes 0.5 and -0.25 into 0.125.
    stereo[2 * i + 1] = -0.25f + static_cast<float>(i) / 1024.0f;
  }
  fake::push_system_frames(stereo, 2, 48000);
  fake::push_system_frames(std::vector<float>(5000, 0.1f), 1, 48000);  // beyond the stack buffer
  // 512 frames mixed from the stereo buffer plus 5000 from the mono buffer.
  ASSERT_EQ(frames.samples.size(), 5512u);
  for (size_t i = 0; i < 512; ++i) {
    EXPECT_FLOAT_EQ(frames.samples[i], (stereo[2 * i] + stereo[2 * i + 1]) / 2) << i;
  }
  EXPECT_FLOAT_EQ(frames.samples[5511], 0.1f);

  const std::vector<std::string> expected = {
      "[Nemba] system-audio stream rate resolved to 48000 Hz",
      "[Nemba] system-audio stream started on speakers.monitor (48000 Hz)",
      "[Nemba] system-audio first buffer: channels=2 frames=512 rate=48000",
  };
  EXPECT_EQ(fake::log_lines(), expected);

  // 960 interleaved samples in 2 channels are 480 frames, at a new rate.
  fake::push_system_frames(std::vector<float>(960, 0.0f), 2, 44100);
  EXPECT_EQ(fake::log_lines().back(), "[Nemba] system-audio rate changed 48000 → 44100 Hz");
  EXPECT_EQ(frames.rates.back(), 44100u);
  // Three callbacks so far, and frames=5992 is 512 + 5000 + 480; channels and rate describe the
  // last buffer.
  EXPECT_EQ(diagnostics_of(capturer),
            "server=1(0) monitor=1 stream=1(0) connect=1(0) running=1(0) callbacks=3 frames=5992 "
            "channels=2 rate=44100 source=speakers.monitor err=(none)");
  // A 10-byte buffer keeps 9 characters and the terminator.
  EXPECT_EQ(diagnostics_of(capturer, 10), "server=1(");

  // Frames pushed after stop no longer reach the callback, the count stays at 5992, and destroy
  // drops the last live capturer.
  nemba_sysaudio_stop(capturer);
  fake::push_system_frames(stereo, 2, 48000);
  EXPECT_EQ(frames.samples.size(), 5992u);
  EXPECT_EQ(fake::running_sysaudio_capturers(), 0u);
  nemba_sysaudio_destroy(capturer);
  EXPECT_EQ(fake::live_sysaudio_capturers(), 0u);
}

// With no callback set, a buffer still counts as a callback, but frames and channels stay 0.
TEST_F(FakeCapture, FramesWithoutACallbackAreCountedAsCallbacksOnly) {
  nemba_sysaudio_capturer* capturer = nemba_sysaudio_create();
  ASSERT_EQ(nemba_sysaudio_start(capturer), 1);
  fake::push_system_frames(std::vector<float>(960, 0.2f), 2, 48000);
  EXPECT_NE(diagnostics_of(capturer).find("callbacks=1 frames=0 channels=0"), std::string::npos);
  nemba_sysaudio_destroy(capturer);
}

// For each start step failing with error 6, the diagnostics show the earlier steps as 1(0), the
// failing one as 0(6) and later ones untouched, with the same error text in the last log line.
TEST_F(FakeCapture, StartFailuresAtEachStep) {
  struct Case {
    fake::SysaudioStep step;
    std::string diagnostics;
    std::string log_line;
  };
  const Case cases[] = {
      {fake::SysaudioStep::server,
       "server=0(6) monitor=0 stream=0(0) connect=0(0) running=0(0) callbacks=0 frames=0 channels=0 "
       "rate=48000 source=(none) err=cannot reach the sound server: error 6",
       "[Nemba] system audio: cannot reach the sound server: error 6"},
      {fake::SysaudioStep::monitor,
       "server=1(0) monitor=0 stream=0(0) connect=0(0) running=0(0) callbacks=0 frames=0 channels=0 "
       "rate=48000 source=(none) err=no default output with a monitor source",
       "[Nemba] system audio: no default output with a monitor source"},
      {fake::SysaudioStep::stream,
       "server=1(0) monitor=1 stream=0(6) connect=0(0) running=0(0) callbacks=0 frames=0 channels=0 "
       "rate=48000 source=speakers.monitor err=cannot create the record stream: error 6",
       "[Nemba] system audio: cannot create the record stream: error 6"},
      {fake::SysaudioStep::connect,
       "server=1(0) monitor=1 stream=1(0) connect=0(6) running=0(0) callbacks=0 frames=0 channels=0 "
       "rate=44100 source=speakers.monitor err=cannot connect the record stream to the monitor: error 6",
       "[Nemba] system audio: cannot connect the record stream to the monitor: error 6"},
      {fake::SysaudioStep::running,
       "server=1(0) monitor=1 stream=1(0) connect=1(0) running=0(6) callbacks=0 frames=0 channels=0 "
       "rate=44100 source=speakers.monitor err=the record stream did not start: error 6",
       "[Nemba] system audio: the record stream did not start: error 6"},
  };
  for (const auto& c : cases) {
    fake::reset();
    // The sink's rate counts only once the stream exists.
    auto server = fake::server();
    server.default_sink->rate = 44100;
    fake::set_server(server);
    // Makes the chosen step fail with error 6 during the next start.
    fake::fail_sysaudio_start(c.step, 6);
    nemba_sysaudio_capturer* capturer = nemba_sysaudio_create();
    EXPECT_EQ(nemba_sysaudio_start(capturer), 0);
    EXPECT_EQ(diagnostics_of(capturer), c.diagnostics);
    EXPECT_EQ(fake::log_lines().back(), c.log_line);
    EXPECT_EQ(fake::running_sysaudio_capturers(), 0u);
    nemba_sysaudio_destroy(capturer);
    // While the start failure is still scripted, the permission request answers 0; after a reset
    // it answers 1, and neither leaves a capturer alive.
    EXPECT_EQ(nemba_sysaudio_request_permission(), 0);
    EXPECT_EQ(fake::live_sysaudio_capturers(), 0u);
  }
  fake::reset();
  EXPECT_EQ(nemba_sysaudio_request_permission(), 1);
  EXPECT_EQ(fake::live_sysaudio_capturers(), 0u);
}

// Every call tolerates a null capturer: diagnostics writes an empty string into a given buffer and
// accepts a null buffer as well.
TEST_F(FakeCapture, NullHandlesAndBuffersAreIgnored) {
  EXPECT_EQ(nemba_sysaudio_start(nullptr), 0);
  nemba_sysaudio_set_callback(nullptr, collect, nullptr);
  nemba_sysaudio_stop(nullptr);
  nemba_sysaudio_destroy(nullptr);
  char buffer[4] = "abc";
  nemba_sysaudio_diagnostics(nullptr, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  nemba_sysaudio_diagnostics(nullptr, nullptr, 16);
}

// A held start blocks inside nemba_sysaudio_start until the gate is released. Until then the call
// has not returned after 50 ms and nothing is running; afterwards it answers 1 and one capturer
// runs.
TEST_F(FakeCapture, HeldStartsWaitForTheGate) {
  fake::hold_sysaudio_starts();
  nemba_sysaudio_capturer* capturer = nemba_sysaudio_create();
  auto started = std::async(std::launch::async, [capturer] { return nemba_sysaudio_start(capturer); });
  // Waits up to 2 seconds for one start to reach the gate, so the checks below are not racing the
  // worker thread.
  ASSERT_TRUE(fake::wait_for_held_sysaudio_starts(1, 2s));
  EXPECT_EQ(started.wait_for(50ms), std::future_status::timeout);
  EXPECT_EQ(fake::running_sysaudio_capturers(), 0u);
  fake::release_sysaudio_starts();
  EXPECT_EQ(started.get(), 1);
  EXPECT_EQ(fake::running_sysaudio_capturers(), 1u);
  nemba_sysaudio_destroy(capturer);
}

}  // namespace
