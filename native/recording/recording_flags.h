#pragma once
// The recorder's shared state: the manager's three flags, and the writer
// state that the audio thread shares with the microphone callback.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "recording/wav_writer.h"

namespace nemba {

struct RecordingFlags {
  std::atomic<bool> is_paused{false};
  std::atomic<bool> is_recording{false};        // set and cleared by the audio thread only
  std::atomic<std::uint64_t> last_sound_ms{0};  // Unix ms of the last loud block
};

struct WriterState {
  // The audio thread locks it; the microphone callback only tries it.
  std::mutex writer_mutex;
  std::unique_ptr<WavWriter> writer;
  std::atomic<std::uint64_t> samples_written{0};
  // Raised at every Start, Stop, Discard and undone Start.
  std::atomic<std::uint64_t> generation{0};
  std::atomic<bool> active{false};
  // The current recording's stream reported an error or lost a block, so its
  // sample count no longer measures its rate.
  std::atomic<bool> stream_faulted{false};
};

}  // namespace nemba
