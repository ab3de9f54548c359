#pragma once
// A small reader of RIFF/WAVE files: the header, then signed 16-bit samples
// in blocks, so a long recording never has to sit in memory.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "result.h"
#include "unique_fd.h"

namespace nemba {

enum class WavSampleKind { integer, floating };

// "Int" or "Float", as error texts name the kind.
const char* sample_kind_name(WavSampleKind kind);

struct WavHeader {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits_per_sample = 0;
  WavSampleKind kind = WavSampleKind::integer;
  std::uint64_t data_offset = 0;  // first byte of the data chunk's contents
  // The data chunk's length as its header gives it; for a file whose writer
  // stopped before its last size update, the whole frames the file holds.
  std::uint64_t data_bytes = 0;

  // Samples in the data chunk (all channels).
  std::uint64_t sample_count() const;
};

class WavReader {
 public:
  // Opens the file and reads its header. Errors: the system's text when the
  // file cannot be opened or read, or a text naming what is wrong with it.
  static Result<WavReader> open(const std::filesystem::path& path);

  const WavHeader& header() const { return header_; }
  // Size of the whole file in bytes when it was opened.
  std::uint64_t file_size() const { return file_size_; }
  // Modification time in whole seconds since the epoch (negative before it).
  std::int64_t modified_seconds() const { return modified_seconds_; }

  // Reads the next samples of a 16-bit file into out; answers how many were
  // read, 0 at the end of the data chunk. A file that ends before the data
  // chunk does is an error.
  Result<std::size_t> read_i16(std::span<std::int16_t> out);

 private:
  WavReader(UniqueFd fd, WavHeader header, std::uint64_t file_size, std::int64_t modified_seconds);

  UniqueFd fd_;
  WavHeader header_;
  std::uint64_t file_size_ = 0;
  std::int64_t modified_seconds_ = 0;
  std::uint64_t samples_read_ = 0;
};

}  // namespace nemba
