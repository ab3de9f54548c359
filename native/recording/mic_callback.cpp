/*
 * Turns each block of microphone samples into mono floats, mixes in system audio when a mixer is
 * present, writes the result as 16-bit samples into the current recording's writer, and hands it
 * to the tap. Blocks from a stale generation, an inactive writer or a paused recording are
 * dropped. The writer lock is only tried, never waited on, so a busy writer loses the block and
 * marks the stream faulted.
 */
#include "recording/mic_callback.h"

#include <algorithm>
#include <cmath>

#include "lib/log.h"
#include "recording/wall_clock.h"

namespace nemba {

CaptureCallbackState::CaptureCallbackState(PcmTap tap_, std::optional<SystemMixer> mixer_,
                                           std::shared_ptr<WriterState> writer_state_,
                                           std::shared_ptr<RecordingFlags> flags_, std::uint64_t generation_,
                                           std::size_t channels_)
    : tap(std::move(tap_)),
      mixer(std::move(mixer_)),
      writer_state(std::move(writer_state_)),
      flags(std::move(flags_)),
      generation(generation_),
      channels(channels_) {
  // Reserved once, so clearing and refilling them for each block reuses their storage.
  system_block.reserve(kBlockCapacity);
  mixed_block.reserve(kBlockCapacity);
}

template <class Sample>
void on_mic_block(CaptureCallbackState& state, const Sample* samples, std::size_t count) {
  WriterState& ws = *state.writer_state;
  if (ws.generation.load() != state.generation || !ws.active.load() || state.flags->is_paused.load()) return;

  // Only the first channel of each frame is used. With 2 channels and a count of 960, 480 mono
  // samples come out and the mixer is asked for 480.
  std::size_t channels = state.channels == 0 ? 1 : state.channels;
  state.system_block.clear();
  if (state.mixer) state.mixer->fill(state.system_block, count / channels);

  state.mixed_block.clear();
  std::uint32_t peak = 0;
  for (std::size_t at = 0, i = 0; at < count; at += channels, ++i) {
    float y = sample_to_float(samples[at]);
    // Where the system block is shorter, the remaining samples are microphone alone.
    if (i < state.system_block.size()) y += state.system_block[i];
    if (!(y == y)) y = 0.0f;  // NaN
    y = std::clamp(y, -1.0f, 1.0f);
    state.mixed_block.push_back(y);
    auto v = static_cast<std::uint32_t>(std::clamp(std::abs(y * 32767.0f), 0.0f, 65535.0f));
    peak = std::max(peak, v);
  }
  bool loud = peak >= kLoudPeak;

  std::unique_lock lock(ws.writer_mutex, std::try_to_lock);
  if (lock.owns_lock()) {
    // Checked again under the lock, since the generation may have changed after the first check.
    if (ws.generation.load() != state.generation) return;
    if (ws.writer) {
      for (float y : state.mixed_block) ws.writer->write_sample(to_pcm16(y));
      ws.samples_written.fetch_add(state.mixed_block.size());
    }
    lock.unlock();
  } else if (!state.mixed_block.empty() && ws.generation.load() == state.generation) {
    // Busy during the recording itself (not at its end): a block is missing.
    ws.stream_faulted.store(true);
  }

  // The last-sound time moves only for blocks whose peak reaches kLoudPeak. The tap receives every
  // mixed block that got this far, written or not.
  if (loud) state.flags->last_sound_ms.store(unix_millis_now());
  state.tap.push(state.mixed_block);
}

template void on_mic_block<float>(CaptureCallbackState&, const float*, std::size_t);
template void on_mic_block<std::int16_t>(CaptureCallbackState&, const std::int16_t*, std::size_t);
template void on_mic_block<std::uint16_t>(CaptureCallbackState&, const std::uint16_t*, std::size_t);

// An error from an older generation is logged but leaves the current recording's fault flag alone.
void on_stream_error(WriterState& writer_state, std::uint64_t generation, const std::string& description) {
  log_failure("[Recording] audio error: {}", description);
  if (writer_state.generation.load() == generation) writer_state.stream_faulted.store(true);
}

}  // namespace nemba
