#pragma once
// A small reader of RIFF/WAVE files: the header, then signed 16-bit samples
// in blocks, so a long recording never has to sit in memory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "lib/result.h"
#include "lib/unique_fd.h"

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

// Which file, and which version of it: what changes when it is replaced or written.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_sec = 0;
  std::int64_t modified_nsec = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of an open file; none when it cannot be read.
std::optional<FileStamp> file_stamp(int fd);

class WavReader {
 public:
  // Opens the file and reads its header. Errors: the system's text when the
  // file cannot be opened or read, or a text naming what is wrong with it.
  static Result<WavReader> open(const std::filesystem::path& path);

  const WavHeader& header() const { return header_; }
  // Size of the whole file in bytes when it was opened.
  std::uint64_t file_size() const { return stamp_.size; }
  // Modification time in whole seconds since the epoch (negative before it).
  std::int64_t modified_seconds() const { return stamp_.modified_sec; }
  // The file as it was when it was opened.
  const FileStamp& stamp() const { return stamp_; }

  // Reads the next samples of a 16-bit file into out; answers how many were
  // read, 0 at the end of the data chunk. A file that ends before the data
  // chunk does is an error.
  Result<std::size_t> read_i16(std::span<std::int16_t> out);

 private:
  WavReader(UniqueFd fd, WavHeader header, FileStamp stamp);

  UniqueFd fd_;
  WavHeader header_;
  FileStamp stamp_;
  std::uint64_t samples_read_ = 0;
};

}  // namespace nemba
