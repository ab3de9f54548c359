// The platform capture module and the input-stream layer against a real
// sound server (pulse_fixture.sh): tones played into the fixture's sinks
// must arrive where the module says they do.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/input_stream/input_stream.h"
#include "platform/nemba_capture.h"
#include "tests/sound/sound_fixture.h"

namespace {
using namespace std::chrono_literals;
using nemba::sound_test::make_tone;
using nemba::sound_test::pactl;
using nemba::sound_test::play;

// Mono samples gathered from a callback thread.
struct Collected {
  // Guards every field below, because the stream's callback thread writes while the test thread
  // reads.
  std::mutex mutex;
  std::vector<float> samples;
  // One entry per add call; take never clears it, so it covers the stream's whole life.
  std::vector<std::size_t> block_sizes;
  // The rate given with the latest block; 0 until one arrives.
  uint32_t rate = 0;

  void add(const float* data, std::size_t count, uint32_t block_rate) {
    std::lock_guard lock(mutex);
    samples.insert(samples.end(), data, data + count);
    block_sizes.push_back(count);
    rate = block_rate;
  }
  // Swaps the samples out under the lock, so a later take sees only blocks added after this one;
  // block_sizes and rate stay as they are.
  std::vector<float> take() {
    std::lock_guard lock(mutex);
    return std::exchange(samples, {});
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return samples.size();
  }
  uint32_t last_rate() {
    std::lock_guard lock(mutex);
    return rate;
  }
};

// C-style adapter for nemba_sysaudio_set_callback; user_data must point to a Collected that
// outlives the capturer, and the frame count is stored as the sample count.
void collect_frames(void* user_data, const float* samples, size_t frames, uint32_t rate) {
  static_cast<Collected*>(user_data)->add(samples, frames, rate);
}

// Waits (bounded) until `done` holds.
template <class Done>
bool eventually(Done done, std::chrono::milliseconds timeout = 3000ms) {
  // The steady clock keeps the deadline unaffected by wall-clock changes.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    // Polls every 20 ms, about 150 checks with the default 3000 ms.
    std::this_thread::sleep_for(20ms);
  }
  // One last check, so a condition that became true during the final sleep still passes.
  return done();
}

// Gives nullopt both when listing fails and when no device has this id.
std::optional<nemba::audio::Device> device_named(const std::string& id) {
  auto devices = nemba::audio::input_devices();
  if (!devices.ok()) return std::nullopt;
  for (const auto& device : devices.value()) {
    if (device.id == id) return device;
  }
  return std::nullopt;
}

class SoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty folder means NEMBA_PULSE_DIR is unset; failing here skips the body before it can
    // change whatever server the environment points at.
    ASSERT_FALSE(nemba::sound_test::fixture_dir().empty()) << "run through pulse_fixture.sh";
  }
};

TEST_F(SoundServer, FindsTheBuiltInSourceAndNeverAMonitor) {
  // speakers.monitor comes first and is marked internal on the pci bus.
  char name[64];
  // 1 means found; the name is written into the 64-byte buffer.
  ASSERT_EQ(nemba_builtin_input_device_name(name, sizeof name), 1);
  EXPECT_STREQ(name, "Built-in Microphone");
  EXPECT_EQ(nemba_force_builtin_default_input(), 1);
  EXPECT_EQ(nemba_builtin_input_sample_rate(), 48000u);

  auto devices = nemba::audio::input_devices();
  ASSERT_TRUE(devices.ok()) << devices.error();
  for (const auto& device : devices.value()) {
    // Each listed id is checked, so a single monitor source fails the test.
    EXPECT_EQ(device.id.find(".monitor"), std::string::npos) << device.id;
  }
  auto fallback = nemba::audio::default_input_device();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->id, "builtin_mic");

  // A server whose default source is a monitor has no default input; the
  // server's default itself is ours to read, never to change.
  ASSERT_TRUE(pactl({"set-default-source", "speakers.monitor"}));
  // With a monitor as the server's default source, no default input is reported.
  EXPECT_FALSE(nemba::audio::default_input_device());
  int running = -1;
  // The query is expected to answer 0 here; running is not checked.
  EXPECT_EQ(nemba_default_input_running_somewhere(&running), 0);
  // The built-in lookups still answer 1 whatever the server's default source is.
  EXPECT_EQ(nemba_force_builtin_default_input(), 1);
  EXPECT_EQ(nemba_builtin_input_device_name(name, sizeof name), 1);
}

TEST_F(SoundServer, NoMicrophoneAnswersFailure) {
  // Unloading the remap module is expected to take the built-in microphone away, as the checks
  // below assume.
  ASSERT_TRUE(pactl({"unload-module", "module-remap-source"}));
  // The buffer starts as "x", so the empty result proves the function clears it on failure.
  char name[64] = "x";
  EXPECT_EQ(nemba_builtin_input_device_name(name, sizeof name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(nemba_force_builtin_default_input(), 0);
  EXPECT_EQ(nemba_builtin_input_sample_rate(), 0u);
  // Setting a rate also answers 0 when there is no microphone.
  EXPECT_EQ(nemba_set_builtin_input_sample_rate(48000), 0u);
  // Only monitors are left: no input device at all.
  EXPECT_FALSE(nemba::audio::default_input_device());
  auto devices = nemba::audio::input_devices();
  ASSERT_TRUE(devices.ok());
  EXPECT_TRUE(devices.value().empty());
}

// Blocks of about 40 ms, and never more samples than the caller's buffers hold.
TEST_F(SoundServer, CaptureAt48kHzReceivesAToneInBlocksThatFitTheBuffers) {
  // The call returns the rate actually set, 48000 before the device is configured.
  ASSERT_EQ(nemba_set_builtin_input_sample_rate(48000), 48000u);
  auto device = device_named("builtin_mic");
  ASSERT_TRUE(device);
  auto config = nemba::audio::default_input_config(*device);
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config.value().sample_rate, 48000u);
  EXPECT_EQ(config.value().channels, 1);
  EXPECT_EQ(config.value().format, nemba::audio::SampleFormat::F32);

  // One 4 s tone covers both passes: each pass takes 1.5 s playing plus 0.5 s paused, so the
  // second pass captures from 2.0 s to 3.5 s.
  std::string tone = make_tone(440, 4.0, 0.5);
  ASSERT_FALSE(tone.empty());
  auto player = play("mic_feed", tone);
  // 4096 is above the expected 1920-frame blocks, so their natural size shows; 700 is below them
  // and forces smaller blocks.
  for (std::size_t max_block : {std::size_t{4096}, std::size_t{700}}) {
    SCOPED_TRACE(max_block);
    Collected collected;
    std::vector<std::string> errors;
    auto stream = nemba::audio::build_input_stream_f32(
        *device, {config.value().channels, config.value().sample_rate, max_block},
        [&](const float* samples, std::size_t count, const nemba::audio::InputInfo& info) {
          // The capture time must not be later than the callback time.
          EXPECT_LE(info.capture, info.callback);
          // The rate is fixed at 48000 rather than taken from info.
          collected.add(samples, count, 48000);
        },
        [&](const std::string& error) { errors.push_back(error); });
    ASSERT_TRUE(stream.ok()) << stream.error();
    ASSERT_TRUE(stream.value().play().ok());
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(stream.value().pause().ok());
    std::vector<float> samples = collected.take();
    // More than 48000 samples means over one second of audio in the 1.5 s window.
    ASSERT_GT(samples.size(), 48000u);
    // The last 24000 samples are the final 0.5 s, which leaves out the stream's start-up.
    std::vector<float> middle(samples.end() - 24000, samples.end());
    EXPECT_GT(nemba::sound_test::tone_amplitude(middle, 48000, 440), 0.3);
    // The 1000 Hz check shows the 440 Hz energy is the tone and not broadband noise.
    EXPECT_LT(nemba::sound_test::tone_amplitude(middle, 48000, 1000), 0.02);

    std::vector<std::size_t> sizes;
    {
      // Read under Collected's mutex, since it has no accessor for block sizes.
      std::lock_guard lock(collected.mutex);
      sizes = collected.block_sizes;
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_LE(sizes.back(), max_block);
    if (max_block == 4096) {
      // The median must lie between 960 and 3840 frames, 20 to 80 ms at 48 kHz.
      EXPECT_LE(sizes[sizes.size() / 2], 3840u) << "blocks should be about 40 ms (1920 frames)";
      EXPECT_GE(sizes[sizes.size() / 2], 960u) << "blocks should be about 40 ms (1920 frames)";
    }

    // Paused: nothing more arrives.
    std::this_thread::sleep_for(200ms);
    // Throws away blocks already in flight when the pause happened, so the next 300 ms must stay
    // empty.
    collected.take();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(collected.size(), 0u);
    EXPECT_TRUE(errors.empty());
  }
}

TEST_F(SoundServer, SignedAndUnsignedStreamsCarryTheTone) {
  auto device = device_named("builtin_mic");
  ASSERT_TRUE(device);
  Collected from_signed;
  Collected from_unsigned;
  // Both sample formats are opened on the same device at once, with no block limit given.
  auto signed_stream = nemba::audio::build_input_stream_i16(
      *device, {1, 48000},
      [&](const int16_t* samples, std::size_t count, const nemba::audio::InputInfo&) {
        std::vector<float> block(count);
        // Dividing by 32768 maps int16 into [-1, 1).
        for (std::size_t i = 0; i < count; ++i) block[i] = samples[i] / 32768.0f;
        from_signed.add(block.data(), count, 48000);
      },
      nullptr);
  auto unsigned_stream = nemba::audio::build_input_stream_u16(
      *device, {1, 48000},
      [&](const uint16_t* samples, std::size_t count, const nemba::audio::InputInfo&) {
        std::vector<float> block(count);
        // Unsigned samples are centred on 32768: 32768 maps to 0 and 0 maps to -1.
        for (std::size_t i = 0; i < count; ++i) block[i] = (samples[i] - 32768.0f) / 32768.0f;
        from_unsigned.add(block.data(), count, 48000);
      },
      nullptr);
  ASSERT_TRUE(signed_stream.ok()) << signed_stream.error();
  ASSERT_TRUE(unsigned_stream.ok()) << unsigned_stream.error();
  ASSERT_TRUE(signed_stream.value().play().ok());
  ASSERT_TRUE(unsigned_stream.value().play().ok());
  // The 2 s tone starts once both streams are playing and is still sounding when the 1.5 s wait
  // ends.
  auto player = play("mic_feed", make_tone(440, 2.0, 0.5));
  std::this_thread::sleep_for(1500ms);
  for (Collected* collected : {&from_signed, &from_unsigned}) {
    std::vector<float> samples = collected->take();
    ASSERT_GT(samples.size(), 24000u);
    std::vector<float> tail(samples.end() - 24000, samples.end());
    EXPECT_GT(nemba::sound_test::tone_amplitude(tail, 48000, 440), 0.3);
    float mean = 0;
    // A mean near zero shows the unsigned offset was removed; keeping it would give a mean near 1.
    for (float x : tail) mean += x / tail.size();
    EXPECT_NEAR(mean, 0.0f, 0.01f);
  }
}

TEST_F(SoundServer, StreamOnARemovedSourceReportsAnError) {
  auto device = device_named("builtin_mic");
  ASSERT_TRUE(device);
  // The error callback can run on another thread, so errors gets its own lock.
  std::mutex mutex;
  std::vector<std::string> errors;
  auto stream = nemba::audio::build_input_stream_f32(
      *device, {1, 48000}, [](const float*, std::size_t, const nemba::audio::InputInfo&) {},
      [&](const std::string& error) {
        std::lock_guard lock(mutex);
        errors.push_back(error);
      });
  ASSERT_TRUE(stream.ok()) << stream.error();
  ASSERT_TRUE(stream.value().play().ok());
  // Removes the source while the stream is playing.
  ASSERT_TRUE(pactl({"unload-module", "module-remap-source"}));
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return !errors.empty();
  }));
  std::lock_guard lock(mutex);
  ASSERT_FALSE(errors.empty());
  // The first error is expected to contain "no longer available".
  EXPECT_NE(errors.front().find("no longer available"), std::string::npos) << errors.front();
}

TEST_F(SoundServer, SystemAudioFollowsTheDefaultSink) {
  Collected collected;
  nemba_sysaudio_capturer* capturer = nemba_sysaudio_create();
  ASSERT_NE(capturer, nullptr);
  // The callback is set before start so no frames are lost.
  nemba_sysaudio_set_callback(capturer, collect_frames, &collected);
  ASSERT_EQ(nemba_sysaudio_start(capturer), 1);
  // A second start while running still answers 1.
  EXPECT_EQ(nemba_sysaudio_start(capturer), 1);

  // Two frequencies let the Goertzel check tell which sink was captured.
  std::string low = make_tone(660, 1.5, 0.5);
  std::string high = make_tone(880, 1.5, 0.5);
  {
    // Leaving the scope destroys the Child, stopping paplay.
    auto player = play("speakers", low);
    std::this_thread::sleep_for(1300ms);
  }
  std::vector<float> first = collected.take();
  ASSERT_GT(first.size(), 24000u);
  // The last 12000 samples are the final 0.25 s.
  std::vector<float> first_tail(first.end() - 12000, first.end());
  EXPECT_GT(nemba::sound_test::tone_amplitude(first_tail, 48000, 660), 0.3);
  EXPECT_EQ(collected.last_rate(), 48000u);

  // After the switch, 300 ms pass and take discards what came in meanwhile, so the second capture
  // starts cleanly.
  ASSERT_TRUE(pactl({"set-default-sink", "headphones"}));
  std::this_thread::sleep_for(300ms);
  collected.take();
  {
    // Both sinks play together; only the new default sink's 880 Hz may come through, with under
    // 0.05 of 660 Hz.
    auto on_old_sink = play("speakers", low);
    auto on_new_sink = play("headphones", high);
    std::this_thread::sleep_for(1300ms);
  }
  std::vector<float> second = collected.take();
  ASSERT_GT(second.size(), 24000u);
  std::vector<float> second_tail(second.end() - 12000, second.end());
  EXPECT_GT(nemba::sound_test::tone_amplitude(second_tail, 48000, 880), 0.3);
  EXPECT_LT(nemba::sound_test::tone_amplitude(second_tail, 48000, 660), 0.05);

  char diagnostics[1024];
  // The test matches exact substrings of the text written into this 1024-byte buffer.
  nemba_sysaudio_diagnostics(capturer, diagnostics, sizeof diagnostics);
  EXPECT_NE(std::string(diagnostics).find("server=1(0) monitor=1 stream=1(0) connect=1(0) running=1(0)"),
            std::string::npos)
      << diagnostics;
  // The monitor followed the default output to the headphones.
  EXPECT_NE(std::string(diagnostics).find("channels=2 rate=48000 source=headphones.monitor err=(none)"),
            std::string::npos)
      << diagnostics;
  nemba_sysaudio_destroy(capturer);
  // After destroy, both permission calls are expected to answer 1.
  EXPECT_EQ(nemba_sysaudio_request_permission(), 1);
  EXPECT_EQ(nemba_sysaudio_permission_status(), 1);
}

TEST_F(SoundServer, RunningSomewhereWhileAStreamRecordsTheDefaultSource) {
  int running = -1;
  // 1 means the query worked; nothing records yet, so running is 0.
  ASSERT_EQ(nemba_default_input_running_somewhere(&running), 1);
  EXPECT_EQ(running, 0);
  {
    // While parec records from builtin_mic, running should turn 1; once the Child is stopped at
    // scope end, it should return to 0.
    auto recorder = nemba::sound_test::record_from("builtin_mic");
    EXPECT_TRUE(
        eventually([&] { return nemba_default_input_running_somewhere(&running) == 1 && running == 1; }));
  }
  EXPECT_TRUE(
      eventually([&] { return nemba_default_input_running_somewhere(&running) == 1 && running == 0; }));
}

TEST_F(SoundServer, MicrophonePermissionFollowsTheServer) {
  // With the fixture's server reachable, the status is expected to be 3.
  EXPECT_EQ(nemba_mic_permission_status(), 3);
  nemba_mic_request_permission();
  // Saved so the real server can be restored at the end.
  std::string server = std::getenv("PULSE_SERVER");
  // Points the client at a socket in the fixture's folder named "absent", where the connection is
  // expected to be refused.
  setenv("PULSE_SERVER", ("unix:" + nemba::sound_test::fixture_dir() + "/absent").c_str(), 1);
  // Every call below against the unreachable server must finish within 2 s in total.
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(nemba_mic_permission_status(), 0);
  EXPECT_EQ(nemba_builtin_input_sample_rate(), 0u);
  nemba_sysaudio_capturer* capturer = nemba_sysaudio_create();
  EXPECT_EQ(nemba_sysaudio_start(capturer), 0);
  char diagnostics[1024];
  nemba_sysaudio_diagnostics(capturer, diagnostics, sizeof diagnostics);
  EXPECT_NE(std::string(diagnostics).find("server=0(6)"), std::string::npos) << diagnostics;
  EXPECT_NE(std::string(diagnostics).find("err=cannot reach the sound server: Connection refused (error 6)"),
            std::string::npos)
      << diagnostics;
  nemba_sysaudio_destroy(capturer);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  // Every check above is an EXPECT, so this restore runs even when one fails.
  setenv("PULSE_SERVER", server.c_str(), 1);
}

}  // namespace
