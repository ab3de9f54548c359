#include <gtest/gtest.h>

#include "base64.h"
#include "fake/fake_capture_control.h"
#include "fake_app.h"
#include "mic_callback.h"
#include "test_support.h"
#include "wall_clock.h"

namespace nemba {
namespace {

using namespace testing_support;

// One armed recording with a real WAV writer, driven block by block.
struct Armed {
  explicit Armed(std::size_t channels = 1, bool with_mixer = false, std::uint32_t rate = 48000) {
    fake_capture::reset();
    writer_state = std::make_shared<WriterState>();
    flags = std::make_shared<RecordingFlags>();
    path = dir.path() / "r.wav";
    auto writer = WavWriter::create_new(path, rate);
    writer_state->writer = std::move(writer).value();
    writer_state->active = true;
    writer_state->generation = 7;
    flags->is_recording = true;
    std::optional<SystemMixer> mixer;
    if (with_mixer) {
      slot = std::make_shared<CaptureSlot>();
      mixer.emplace(slot, rate);
    }
    state = std::make_unique<CaptureCallbackState>(PcmTap(&app, flags, rate), std::move(mixer), writer_state, flags,
                                                   7, channels);
  }
  std::vector<std::int16_t> finish() {
    EXPECT_TRUE(writer_state->writer->finalize());
    writer_state->writer.reset();
    return wav_samples(path);
  }
  void publish_capture() {
    auto capture = SystemAudioCapture::create();
    ASSERT_TRUE(capture && capture->start());
    slot->capture = std::move(capture);
  }

  ScratchDir dir;
  std::filesystem::path path;
  FakeApp app;
  std::shared_ptr<WriterState> writer_state;
  std::shared_ptr<RecordingFlags> flags;
  std::shared_ptr<CaptureSlot> slot;
  std::unique_ptr<CaptureCallbackState> state;
};

TEST(MicCallback, ConvertsClampsAndTruncatesSamples) {
  Armed r;
  const float block[] = {0.5f, -1.0f, 1.5f, -2.0f, 0.00001f};
  on_mic_block(*r.state, block, 5);
  const std::int16_t ints[] = {-32768, 16384};
  on_mic_block(*r.state, ints, 2);
  const std::uint16_t unsigneds[] = {0, 32768, 65535};
  on_mic_block(*r.state, unsigneds, 3);
  EXPECT_EQ(r.writer_state->samples_written, 10u);
  EXPECT_EQ(r.finish(), (std::vector<std::int16_t>{16383, -32767, 32767, -32767, 0, -32767, 16383, -32767, 0, 32766}));
}

TEST(MicCallback, StereoRecordsTheFirstChannel) {
  Armed r(2);
  const float block[] = {0.25f, 0.9f, -0.25f, 0.9f, 0.5f};  // the last frame is short
  on_mic_block(*r.state, block, 5);
  EXPECT_EQ(r.finish(), (std::vector<std::int16_t>{8191, -8191, 16383}));
}

TEST(MicCallback, LoudnessThresholdIs185) {
  for (auto [value, loud] : {std::pair{185.0f / 32767.0f, true}, std::pair{184.9f / 32767.0f, false}}) {
    Armed r;
    std::vector<float> block(480, 0.0f);
    block[100] = -value;
    on_mic_block(*r.state, block.data(), block.size());
    EXPECT_EQ(r.flags->last_sound_ms != 0, loud) << value * 32767;
  }
  Armed empty;
  on_mic_block(*empty.state, static_cast<const float*>(nullptr), 0);
  EXPECT_EQ(empty.flags->last_sound_ms, 0u);
  EXPECT_EQ(empty.writer_state->samples_written, 0u);
  EXPECT_TRUE(empty.app.events.empty());
}

TEST(MicCallback, GateDropsBlocksOfOtherRecordingsAndWhilePaused) {
  Armed r;
  std::vector<float> loud(4800, 0.5f);
  r.flags->is_paused = true;
  on_mic_block(*r.state, loud.data(), loud.size());
  r.flags->is_paused = false;
  r.writer_state->generation = 8;  // a later Stop, Discard or Start
  on_mic_block(*r.state, loud.data(), loud.size());
  r.writer_state->generation = 7;
  r.writer_state->active = false;
  on_mic_block(*r.state, loud.data(), loud.size());
  EXPECT_EQ(r.writer_state->samples_written, 0u);
  EXPECT_EQ(r.flags->last_sound_ms, 0u);
  EXPECT_TRUE(r.app.events.empty());
  EXPECT_TRUE(r.finish().empty());
}

TEST(MicCallback, BusyWriterSkipsTheWriteButStillTimesAndTaps) {
  Armed r;
  std::vector<float> loud(4800, 0.5f);
  {
    std::lock_guard held(r.writer_state->writer_mutex);
    on_mic_block(*r.state, loud.data(), loud.size());
  }
  EXPECT_EQ(r.writer_state->samples_written, 0u);
  EXPECT_TRUE(r.writer_state->stream_faulted);
  EXPECT_NE(r.flags->last_sound_ms, 0u);
  EXPECT_EQ(r.app.events.size(), 1u);
}

TEST(LiveTap, OneFrameOf1600SamplesPer100Milliseconds) {
  Armed r;
  std::vector<float> block(480);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>(i % 3 == 0 ? 0.25 : -0.75);
  for (int k = 0; k < 19; ++k) on_mic_block(*r.state, block.data(), block.size());
  ASSERT_EQ(r.app.events.size(), 1u);  // 9120 samples: one frame of 4800, the rest pending
  for (int k = 0; k < 1; ++k) on_mic_block(*r.state, block.data(), block.size());
  ASSERT_EQ(r.app.events.size(), 2u);
  const auto& [name, payload] = r.app.events[0];
  EXPECT_EQ(name, "nemba:recording:pcm-frame");
  std::string b64 = payload["b64"];
  EXPECT_EQ(b64.size(), 4268u);
  EXPECT_EQ(b64.back(), '=');
  EXPECT_NE(b64[b64.size() - 2], '=');
  // Every third sample (0.25 = 8191 = 0x1FFF, little-endian FF 1F) is taken.
  EXPECT_EQ(b64.substr(0, 8), "/x//H/8f");
  r.flags->is_paused = true;
  for (int k = 0; k < 20; ++k) r.state->tap.push(block);
  EXPECT_EQ(r.app.events.size(), 2u);
}

TEST(Base64, StandardAlphabetWithPadding) {
  std::string out;
  const std::uint8_t bytes[] = {'f', 'o', 'o', 'b', 'a', 'r'};
  for (auto [n, expected] : {std::pair{0, ""}, {1, "Zg=="}, {2, "Zm8="}, {3, "Zm9v"}, {6, "Zm9vYmFy"}}) {
    base64_encode_into(std::span(bytes, static_cast<std::size_t>(n)), out);
    EXPECT_EQ(out, expected);
  }
}

TEST(SystemMixer, MixesPublishedAudioAtTheGainAndSilenceOtherwise) {
  Armed r(1, true);
  std::vector<float> mic(480, 0.1f);
  on_mic_block(*r.state, mic.data(), mic.size());  // nothing published: silence mixed in
  r.publish_capture();
  fake_capture::push_system_frames(std::vector<float>(200, 0.4f), 1, 48000);
  on_mic_block(*r.state, mic.data(), mic.size());  // 200 queued, then silence
  auto samples = r.finish();
  ASSERT_EQ(samples.size(), 960u);
  EXPECT_EQ(samples[0], to_pcm16(0.1f));
  EXPECT_EQ(samples[480], to_pcm16(0.1f + 0.4f * 0.85f));
  EXPECT_EQ(samples[679], to_pcm16(0.1f + 0.4f * 0.85f));
  EXPECT_EQ(samples[680], to_pcm16(0.1f));
}

TEST(SystemMixer, ResamplesToTheMicrophoneRateAndKeepsTwoSeconds) {
  fake_capture::reset();
  auto slot = std::make_shared<CaptureSlot>();
  SystemMixer mixer(slot, 16000);
  auto capture = SystemAudioCapture::create();
  ASSERT_TRUE(capture && capture->start());
  slot->capture = std::move(capture);

  // 48 kHz into a 16 kHz microphone: every third sample.
  std::vector<float> ramp(9);
  for (int i = 0; i < 9; ++i) ramp[i] = static_cast<float>(i) / 10.0f;
  fake_capture::push_system_frames(ramp, 1, 48000);
  std::vector<float> out;
  mixer.fill(out, 4);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 0.3f * 0.85f);
  EXPECT_FLOAT_EQ(out[2], 0.6f * 0.85f);
  EXPECT_FLOAT_EQ(out[3], 0.0f);  // queue ran dry

  teardown_capture_slot(*slot);

  // More than two seconds queued: the newest 96000 stay.
  auto slot48 = std::make_shared<CaptureSlot>();
  SystemMixer mixer48(slot48, 48000);
  slot48->capture = SystemAudioCapture::create();
  ASSERT_TRUE(slot48->capture->start());
  fake_capture::push_system_frames(std::vector<float>(60000, 0.5f), 1, 48000);
  mixer48.fill(out, 0);
  fake_capture::push_system_frames(std::vector<float>(50000, 0.25f), 1, 48000);
  mixer48.fill(out, 0);
  EXPECT_EQ(mixer48.queued(), 96000u);
  mixer48.fill(out, 46000);
  EXPECT_FLOAT_EQ(out[45999], 0.5f * 0.85f);
  mixer48.fill(out, 1);
  EXPECT_FLOAT_EQ(out[0], 0.25f * 0.85f);
  teardown_capture_slot(*slot48);
  EXPECT_EQ(fake_capture::live_sysaudio_capturers(), 0u);
}

}  // namespace
}  // namespace nemba
