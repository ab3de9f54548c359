/*
 * Tests the bounded sink, draining a capture through the fake platform capturer, the self test's
 * message table, and the self test's result and JSON. Each capture test resets the fake first. It
 * checks that stopping leaves no running capturer and that destroying leaves no live one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/fake/fake_capture_control.h"
#include "system_audio/self_test.h"
#include "system_audio/system_audio_capture.h"

namespace nemba {
namespace {

TEST(Sink, KeepsTheNewest96000SamplesAndTheLastRate) {
  Sink sink;
  std::vector<float> many(100000);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<float>(i);
  // 100000 samples into a 96000-sample sink keep values 4000 to 99999. Appending 10 more (0 to 9)
  // pushes out 4000 to 4009, so the front becomes 4010 and the back 9.
  sink_append(sink, many.data(), many.size(), 44100);
  ASSERT_EQ(sink.samples.size(), 96000u);
  EXPECT_EQ(sink.samples.front(), 4000.0f);
  EXPECT_EQ(sink.samples.back(), 99999.0f);
  sink_append(sink, many.data(), 10, 48000);
  ASSERT_EQ(sink.samples.size(), 96000u);
  EXPECT_EQ(sink.samples.front(), 4010.0f);
  EXPECT_EQ(sink.samples.back(), 9.0f);
  EXPECT_EQ(sink.sample_rate, 48000u);
}

TEST(SystemAudioCapture, DrainTakesEverythingAndKeepsTheRate) {
  fake_capture::reset();
  auto capture = SystemAudioCapture::create();
  ASSERT_TRUE(capture);
  ASSERT_TRUE(capture->start());
  // Stereo frames are mixed to mono by averaging: (0.5 + -0.5) / 2 = 0.0 and (0.25 + 0.25) / 2 =
  // 0.25.
  fake_capture::push_system_frames({0.5f, -0.5f, 0.25f, 0.25f}, 2, 48000);  // two stereo frames
  std::vector<float> batch;
  EXPECT_EQ(capture->drain_into(batch), 48000u);
  EXPECT_EQ(batch, (std::vector<float>{0.0f, 0.25f}));
  // A second drain with nothing new gives an empty batch but still reports the rate of the latest
  // callback.
  EXPECT_EQ(capture->drain_into(batch), 48000u);
  EXPECT_TRUE(batch.empty());
  capture->stop();
  EXPECT_EQ(fake_capture::running_sysaudio_capturers(), 0u);
  capture.reset();
  EXPECT_EQ(fake_capture::live_sysaudio_capturers(), 0u);
}

TEST(SelfTest, MessageTable) {
  EXPECT_EQ(
      self_test_message(0, 0, 0.0f),
      "No audio arrived from the sound server. Check in the sound settings that the default output has a "
      "monitor (listed as \"Monitor of …\"), then test again with something playing.");
  // Duration is frames over rate: 86400 / 48000 = 1.8 seconds. The peak of 0.00049 falls below the
  // 0.0005 that the next case shows is already heard.
  EXPECT_EQ(
      self_test_message(86400, 48000, 0.00049f),
      "Nemba listened for 1.8 seconds but heard only silence. Play something through the default output "
      "(and check in the sound settings that its monitor is not muted), then test again.");
  EXPECT_EQ(self_test_message(86400, 48000, 0.0005f),
            "Working — Nemba heard this computer's audio for 1.8 seconds. System audio will be recorded.");
  // 66150 / 44100 = 1.5 seconds, with the duration shown to one decimal.
  EXPECT_EQ(self_test_message(66150, 44100, 0.25f),
            "Working — Nemba heard this computer's audio for 1.5 seconds. System audio will be recorded.");
}

TEST(SelfTest, ReportsWhatArrivedAndEveryKeyInOrder) {
  fake_capture::reset();
  // The player waits up to 100 × 5 ms for the self test's capturer to run. Then it pushes 4800
  // mono samples of -0.5 at 48000 Hz: 0.1 seconds, with peak 0.5 as a magnitude.
  std::thread player([] {
    for (int i = 0; i < 100 && fake_capture::running_sysaudio_capturers() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fake_capture::push_system_frames(std::vector<float>(4800, -0.5f), 1, 48000);
  });
  auto result = run_system_audio_self_test(std::chrono::milliseconds(300));
  player.join();
  EXPECT_TRUE(result.available);
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.frames, 4800u);
  EXPECT_EQ(result.sample_rate, 48000u);
  EXPECT_FLOAT_EQ(result.peak, 0.5f);
  EXPECT_EQ(result.message,
            "Working — Nemba heard this computer's audio for 0.1 seconds. System audio will be recorded.");
  auto json = result.to_json();
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  // The JSON keys must appear in this order, not sorted.
  EXPECT_EQ(keys, (std::vector<std::string>{"available", "started", "permissionGranted", "frames", "peak",
                                            "sampleRate", "message", "diagnostics"}));
  EXPECT_EQ(fake_capture::live_sysaudio_capturers(), 0u);

  SystemAudioSelfTest quiet;
  quiet.peak = 0.1f;
  // The peak is written as 0.1, not a long float expansion, and is followed by a comma because it
  // is not the last key.
  EXPECT_NE(quiet.to_json().dump().find("\"peak\":0.1,"), std::string::npos) << quiet.to_json().dump();

  fake_capture::reset();
  // Making the fake fail the stream step with -50 gives a started-false result. Its diagnostics
  // name the step and code as "stream=0(-50)".
  fake_capture::fail_sysaudio_start(fake_capture::SysaudioStep::stream, -50);
  auto failed = run_system_audio_self_test(std::chrono::milliseconds(10));
  EXPECT_TRUE(failed.available);
  EXPECT_FALSE(failed.started);
  EXPECT_EQ(failed.frames, 0u);
  EXPECT_EQ(failed.message,
            "Could not start system-audio capture. Check that the sound server (PulseAudio or PipeWire) is "
            "running and that the default output has a monitor source, then try again.");
  EXPECT_NE(failed.diagnostics.find("stream=0(-50)"), std::string::npos) << failed.diagnostics;
}

}  // namespace
}  // namespace nemba
