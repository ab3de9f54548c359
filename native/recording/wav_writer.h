#pragma once
// A 16-bit mono PCM WAV file that is written as samples arrive. The two size
// fields of the header are brought up to date every few seconds, so a file
// left by a crash still opens with (nearly) all of its audio. The writer holds
// the recording lock (recording_lock.h) on the file while it is open.
#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "lib/result.h"
#include "lib/unique_fd.h"

namespace nemba {

inline constexpr std::size_t kWavHeaderBytes = 44;

// The 44-byte header of a mono 16-bit PCM file holding `data_bytes` of samples.
std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint32_t sample_rate, std::uint32_t data_bytes);

class WavWriter {
 public:
  // Creates the file; fails when it already exists (a file is never truncated).
  // Its name is not yet durable: the caller syncs the folder.
  static Result<std::unique_ptr<WavWriter>> create_new(const std::filesystem::path& path,
                                                       std::uint32_t sample_rate);

  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Buffered; allocates nothing. Samples beyond what a WAV file can describe
  // are dropped. A failed write is remembered and reported by finalize().
  void write_sample(std::int16_t sample);

  // Writes the remaining samples and the final sizes and makes them durable.
  // The file stays open until the writer is dropped.
  Result<void> finalize();

  // A second descriptor of the file, for syncing it from another thread
  // while samples are written through this one.
  Result<UniqueFd> sync_handle() const;

  std::uint64_t samples_written() const { return samples_; }

 private:
  WavWriter(UniqueFd fd, std::uint32_t sample_rate);
  void flush_buffer();
  void patch_sizes();

  static constexpr std::size_t kBufferSamples = 16384;

  UniqueFd fd_;
  std::uint32_t sample_rate_;
  std::uint64_t samples_ = 0;           // accepted so far
  std::uint64_t samples_on_disk_ = 0;   // written to the file
  std::uint64_t samples_at_patch_ = 0;  // described by the header
  std::size_t buffered_ = 0;
  int write_errno_ = 0;
  bool finalized_ = false;
  std::array<std::int16_t, kBufferSamples> buffer_{};
};

}  // namespace nemba
