#pragma once
// The encodings made while recording. For every recording the audio thread
// reports, a worker thread "nemba-encode" follows the WAV file as it grows
// and encodes it (opus_preparation.h), and finishes the encoding as soon as
// the recording stops, so that compressing it afterwards only has to put the
// file in place. The microphone callback has no part in it: the worker reads
// what the recorder has written to the file.
//
// An encoding is dropped with its unnamed file when its recording is
// discarded or lost audio, when it fails, when the compressor takes it, and,
// beyond the newest few, when nobody takes it.
#include <chrono>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

#include "recording/recording_follower.h"
#include "recording_opus/opus_preparation.h"

namespace nemba {

class PreparedOpusFiles final : public RecordingFollower {
 public:
  // `poll`: how often a worker looks for samples written since it last looked.
  explicit PreparedOpusFiles(std::chrono::milliseconds poll = std::chrono::milliseconds(200));
  // Drops every encoding and joins every worker.
  ~PreparedOpusFiles() override;
  PreparedOpusFiles(const PreparedOpusFiles&) = delete;
  PreparedOpusFiles& operator=(const PreparedOpusFiles&) = delete;

  void started(const std::filesystem::path& wav, std::uint32_t sample_rate,
               std::uint64_t data_offset) override;
  void stopped(const std::filesystem::path& wav, bool stream_faulted) override;
  void dropped(const std::filesystem::path& wav) override;

  // The finished encoding of `wav`, once its worker is done (it may still be
  // encoding the last samples of the recording); none when there is none, or
  // when the worker has not finished within `limit`. It is no longer kept
  // here either way.
  std::unique_ptr<OpusPreparation> take(const std::filesystem::path& wav,
                                        std::optional<std::chrono::milliseconds> limit = std::nullopt);

  // How many samples of `wav` its worker has encoded so far (those of the
  // tail at Stop only once it has finished); none when there is no encoding
  // of it. Tells how far the worker lags behind the recorder.
  std::optional<std::uint64_t> samples_encoded(const std::filesystem::path& wav);

  // Finished encodings kept for the compressor.
  static constexpr std::size_t kept = 4;

 private:
  struct Job;
  // Takes the job of `wav` out of the list; none when there is none.
  std::unique_ptr<Job> remove(const std::filesystem::path& wav);

  const std::chrono::milliseconds poll_;
  std::mutex mutex_;
  std::list<std::unique_ptr<Job>> jobs_;  // oldest first
};

}  // namespace nemba
