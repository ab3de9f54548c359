#pragma once
// What follows a recording's WAV file as the audio thread writes it (the
// Ogg Opus encoding made while recording does). The audio thread calls it,
// never the microphone callback; each call returns promptly.
#include <cstdint>
#include <filesystem>

namespace nemba {

class RecordingFollower {
 public:
  virtual ~RecordingFollower() = default;

  // The recording runs: its file exists, with the samples after `data_offset`
  // at `sample_rate`, and grows until it stops.
  virtual void started(const std::filesystem::path& wav, std::uint32_t sample_rate,
                       std::uint64_t data_offset) = 0;
  // The file is final (its header repaired if it needed to be).
  // `stream_faulted`: the stream reported an error or lost a block.
  virtual void stopped(const std::filesystem::path& wav, bool stream_faulted) = 0;
  // The recording was discarded, or could not be saved.
  virtual void dropped(const std::filesystem::path& wav) = 0;
};

}  // namespace nemba
