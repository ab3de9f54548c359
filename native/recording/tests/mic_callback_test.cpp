#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/base64.h"
#include "lib/tests/fake_app.h"
#include "platform/fake/fake_capture_control.h"
#include "recording/mic_callback.h"
#include "recording/tests/test_support.h"
#include "recording/wall_clock.h"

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
    state = std::make_unique<CaptureCallbackState>(PcmTap(&app, flags, rate), std::move(mixer), writer_state,
                                                   flags, 7, channels);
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
  EXPECT_EQ(r.finish(),
            (std::vector<std::int16_t>{16383, -32767, 32767, -32767, 0, -32767, 16383, -32767, 0, 32766}));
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

TEST(LiveTap, NoFrameIsBuiltWhileNothingListens) {
  Armed r;
  std::vector<float> block(480, 0.25f);
  r.app.listening = false;
  for (int k = 0; k < 20; ++k) on_mic_block(*r.state, block.data(), block.size());
  EXPECT_EQ(r.app.events.size(), 0u);
  EXPECT_EQ(r.writer_state->samples_written, 20u * 480);  // the recording itself goes on
  // A listener gets whole frames from the moment it listens: 100 ms, not what went before.
  r.app.listening = true;
  for (int k = 0; k < 9; ++k) on_mic_block(*r.state, block.data(), block.size());
  EXPECT_EQ(r.app.events.size(), 0u);
  on_mic_block(*r.state, block.data(), block.size());
  ASSERT_EQ(r.app.events.size(), 1u);
  EXPECT_EQ(r.app.events[0].second["b64"].get<std::string>().size(), 4268u);
}

TEST(Base64, StandardAlphabetWithPadding) {
  std::string out;
  const std::uint8_t bytes[] = {'f', 'o', 'o', 'b', 'a', 'r'};
  for (auto [n, expected] : {std::pair{0, ""}, {1, "Zg=="}, {2, "Zm8="}, {3, "Zm9v"}, {6, "Zm9vYmFy"}}) {
    base64_encode_into(std::span(bytes, static_cast<std::size_t>(n)), out);
    EXPECT_EQ(out, expected);
  }
}

TEST(SystemMixer, MixesPublishedAudioAtTheGainOnceTheReserveIsThere) {
  Armed r(1, true);
  const std::size_t reserve = r.state->mixer->reserve();
  ASSERT_EQ(reserve, 48000u * system_reserve_ms / 1000);
  std::vector<float> mic(480, 0.1f);
  on_mic_block(*r.state, mic.data(), mic.size());  // nothing published: silence mixed in
  r.publish_capture();
  fake_capture::push_system_frames(std::vector<float>(reserve - 1, 0.4f), 1, 48000);
  on_mic_block(*r.state, mic.data(), mic.size());  // the reserve is still building
  fake_capture::push_system_frames(std::vector<float>(1, 0.4f), 1, 48000);
  for (std::size_t played = 0; played <= reserve; played += mic.size()) {
    on_mic_block(*r.state, mic.data(), mic.size());
  }
  auto samples = r.finish();
  const std::size_t playing_from = 2 * mic.size();
  ASSERT_EQ(samples.size(), playing_from + (reserve / mic.size() + 1) * mic.size());
  EXPECT_EQ(samples[0], to_pcm16(0.1f));
  EXPECT_EQ(samples[playing_from - 1], to_pcm16(0.1f));
  EXPECT_EQ(samples[playing_from], to_pcm16(0.1f + 0.4f * 0.85f));
  EXPECT_EQ(samples[playing_from + reserve - 1], to_pcm16(0.1f + 0.4f * 0.85f));
  EXPECT_EQ(samples[playing_from + reserve], to_pcm16(0.1f));  // ran dry within the block
}

// A mixer with a running scripted capture in its slot; system audio is
// pushed as a numbered sequence, so that the output shows every sample
// missed, repeated or replaced by silence.
struct MixerRig {
  explicit MixerRig(std::uint32_t rate = 48000) : slot(fresh_slot()), mixer(slot, rate) {}
  ~MixerRig() { teardown_capture_slot(*slot); }

  static std::shared_ptr<CaptureSlot> fresh_slot() {
    fake_capture::reset();
    auto slot = std::make_shared<CaptureSlot>();
    slot->capture = SystemAudioCapture::create();
    EXPECT_TRUE(slot->capture && slot->capture->start());
    return slot;
  }
  static float sequence(std::size_t n) { return static_cast<float>(n % 997 + 1) / 1024.0f; }

  void deliver(std::size_t count) {
    std::vector<float> chunk(count);
    for (float& v : chunk) v = sequence(next_sample++);
    fake_capture::push_system_frames(chunk, 1, 48000);
  }
  void block(std::size_t frames) {
    mixer.fill(out, frames);
    played.insert(played.end(), out.begin(), out.end());
  }

  std::shared_ptr<CaptureSlot> slot;
  SystemMixer mixer;
  std::size_t next_sample = 0;
  std::vector<float> out;
  std::vector<float> played;  // every block's output, in order
};

// Where `played` stops being the sequence from `first_value` on, counted
// from `from`; played.size() when it never does.
std::size_t sequence_runs_to(const std::vector<float>& played, std::size_t from, std::size_t first_value) {
  std::size_t at = from;
  while (at < played.size() && played[at] == MixerRig::sequence(first_value + at - from) * system_audio_gain)
    ++at;
  return at;
}

std::size_t first_sound(const std::vector<float>& played, std::size_t from = 0) {
  std::size_t at = from;
  while (at < played.size() && played[at] == 0.0f) ++at;
  return at;
}

// One delivery of system audio: `size` samples that arrive once the
// microphone has delivered `due` samples.
struct Chunk {
  std::size_t size;
  std::size_t due;
};

// Plays `total` microphone samples in blocks of `mic_blocks` (repeated),
// delivering before each block every chunk due by its end, in order: a late
// chunk holds back the ones behind it, as a stream does.
void play_out(MixerRig& rig, const std::vector<Chunk>& chunks, const std::vector<std::size_t>& mic_blocks,
              std::size_t total) {
  std::size_t mic_at = 0, next = 0;
  for (std::size_t k = 0; mic_at < total; ++k) {
    std::size_t frames = mic_blocks[k % mic_blocks.size()];
    mic_at += frames;
    for (; next < chunks.size() && chunks[next].due <= mic_at; ++next) rig.deliver(chunks[next].size);
    rig.block(frames);
  }
}

// Chunks of `size` from sample `from` on, each due when its last sample is
// played, plus `late` for every `late_every`-th one and `offset` for all.
std::vector<Chunk> chunks_of(std::size_t size, std::size_t from, std::size_t to, std::size_t late_every = 0,
                             std::size_t late = 0, std::size_t offset = 0) {
  std::vector<Chunk> out;
  for (std::size_t end = from + size, k = 1; end <= to; end += size, ++k) {
    out.push_back({size, end + offset + (late_every != 0 && k % late_every == 0 ? late : 0)});
  }
  return out;
}

// Two seconds of system audio that arrives in chunks and at moments of its
// own, against microphone blocks of other sizes, on one sample clock.
TEST(SystemMixer, BurstyDeliveryPlaysOnWithoutAGapAfterTheReserve) {
  struct Pattern {
    const char* name;
    std::vector<Chunk> chunks;
    std::vector<std::size_t> mic_blocks;
  };
  const std::size_t total = 96000, source = total + 4800;
  const Pattern patterns[] = {
      {"10 ms chunks half a block out of step", chunks_of(480, 0, source, 0, 0, 240), {480}},
      {"bursts of 1024 samples", chunks_of(1024, 0, source), {480}},
      {"30 ms bursts", chunks_of(1440, 0, source, 0, 0, 100), {480}},
      {"7 ms chunks against 10 ms blocks", chunks_of(336, 0, source), {480}},
      {"blocks split in two", chunks_of(441, 0, source), {305, 175}},
      {"every fifth chunk 15 ms late", chunks_of(480, 0, source, 5, 720), {480}},
      {"one chunk in ten 25 ms late, odd blocks", chunks_of(441, 0, source, 10, 1200), {512, 448, 480}},
      {"20 ms bursts, one in four 10 ms later", chunks_of(960, 0, source, 4, 480, 17), {480}},
  };
  for (const auto& p : patterns) {
    SCOPED_TRACE(p.name);
    MixerRig rig;
    const std::size_t reserve = rig.mixer.reserve();
    play_out(rig, p.chunks, p.mic_blocks, total);
    std::size_t start = first_sound(rig.played);
    // Silent until the queue holds the reserve, at the block that starts it.
    EXPECT_GE(start + 512, reserve);
    EXPECT_LE(start, reserve + 2 * std::size_t{1440});
    EXPECT_EQ(sequence_runs_to(rig.played, start, 0), rig.played.size());
  }
}

TEST(SystemMixer, RunningDryBuildsTheReserveAgain) {
  MixerRig rig;
  const std::size_t reserve = rig.mixer.reserve();
  // Half a second of 10 ms chunks; then the system audio stops for 100 ms
  // longer than the reserve lasts, and comes back in 7 ms chunks, every
  // other one 6 ms late: without a reserve, a little silence in many blocks.
  const std::size_t before_pause = 24000, pause = reserve + 4800, total = 96000;
  std::vector<Chunk> chunks = chunks_of(480, 0, before_pause);
  for (Chunk c : chunks_of(336, before_pause + pause, total, 2, 300)) chunks.push_back(c);
  play_out(rig, chunks, {480}, total);

  std::size_t start = first_sound(rig.played);
  std::size_t dry = sequence_runs_to(rig.played, start, 0);
  EXPECT_EQ(dry - start, before_pause);  // all of it, up to the pause
  std::size_t again = first_sound(rig.played, dry);
  ASSERT_LT(again, rig.played.size());
  // Silent until the pause is over and a whole reserve has come in again
  // (by the end of the block that starts playing it); then unbroken to the end.
  EXPECT_GE(again + 480, before_pause + pause + reserve);
  EXPECT_EQ(sequence_runs_to(rig.played, again, before_pause), rig.played.size());
}

// The sound server hands system audio over 100 samples at a time. Resampled
// batch by batch, each sample lands where resampling the whole stretch at
// once would put it, and there are as many: a surplus would make the system
// audio run later and later behind the microphone, until its full queue
// drops some.
TEST(SystemMixer, ResamplingInBatchesKeepsTime) {
  struct Case {
    std::uint32_t from, to;
  };
  for (auto [from, to] : {Case{48000, 16000}, {44100, 16000}, {48000, 44100}, {44100, 48000}}) {
    SCOPED_TRACE(std::to_string(from) + " into " + std::to_string(to));
    MixerRig rig(to);
    // A second and a batch: the end falls between two output samples.
    const std::size_t in = from + 100, expected = (in * to + from - 1) / from;
    const auto ramp = [](double at) { return at / 65536.0; };
    std::vector<float> out, batch(100);
    for (std::size_t at = 0; at < in; at += batch.size()) {
      for (std::size_t k = 0; k < batch.size(); ++k)
        batch[k] = static_cast<float>(ramp(static_cast<double>(at + k)));
      fake_capture::push_system_frames(batch, 1, from);
      rig.mixer.fill(out, 0);
    }
    ASSERT_EQ(rig.mixer.queued(), expected);
    rig.mixer.fill(out, expected);
    // Each within a source sample's step: past a batch's last sample there
    // is no next one to lean towards.
    const double step = static_cast<double>(from) / to;
    auto in_place = [&](std::size_t k) {
      return std::abs(out[k] - ramp(static_cast<double>(k) * step) * system_audio_gain) <= ramp(1.0);
    };
    std::size_t agrees = 0;
    while (agrees < expected && in_place(agrees)) ++agrees;
    EXPECT_EQ(agrees, expected);
  }
}

TEST(SystemMixer, ResamplesToTheMicrophoneRateAndKeepsTwoSeconds) {
  std::vector<float> out;
  {
    // 48 kHz into a 16 kHz microphone: every third sample.
    MixerRig rig(16000);
    const std::size_t reserve = rig.mixer.reserve();
    std::vector<float> ramp(3 * reserve + 9);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 10) / 10.0f;
    fake_capture::push_system_frames(ramp, 1, 48000);
    rig.mixer.fill(out, reserve + 4);
    ASSERT_EQ(out.size(), reserve + 4);
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{2}, reserve + 2}) {
      EXPECT_FLOAT_EQ(out[k], static_cast<float>(3 * k % 10) / 10.0f * 0.85f) << k;
    }
    EXPECT_FLOAT_EQ(out[reserve + 3], 0.0f);  // queue ran dry
  }
  {
    // More than two seconds queued: the newest 96000 stay.
    MixerRig rig;
    fake_capture::push_system_frames(std::vector<float>(60000, 0.5f), 1, 48000);
    rig.mixer.fill(out, 0);
    fake_capture::push_system_frames(std::vector<float>(50000, 0.25f), 1, 48000);
    rig.mixer.fill(out, 0);
    EXPECT_EQ(rig.mixer.queued(), 96000u);
    rig.mixer.fill(out, 46000);
    EXPECT_FLOAT_EQ(out[45999], 0.5f * 0.85f);
    rig.mixer.fill(out, 1);
    EXPECT_FLOAT_EQ(out[0], 0.25f * 0.85f);
  }
  EXPECT_EQ(fake_capture::live_sysaudio_capturers(), 0u);
}

}  // namespace
}  // namespace nemba
