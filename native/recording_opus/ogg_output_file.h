#pragma once
// The Ogg file being written: an unnamed file in the target's folder (or,
// where the file system has no unnamed files, a fresh temporary name there),
// never opened through a symbolic link, and put in place under the target's
// name only once all of it is on disk. A job that never finishes, because the
// program quits or is killed, leaves no partial file behind.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "lib/result.h"
#include "lib/unique_fd.h"

namespace nemba {

class OggOutputFile {
 public:
  // The system's error text when the file cannot be created.
  static Result<OggOutputFile> create(const std::filesystem::path& target);
  // Only an unnamed file, readable too: one that never shows in its folder
  // until it is committed, whatever happens to the program. Fails where the
  // file system has no unnamed files.
  static Result<OggOutputFile> create_unnamed(const std::filesystem::path& target);

  OggOutputFile(OggOutputFile&& other) noexcept;
  OggOutputFile& operator=(OggOutputFile&&) = delete;
  OggOutputFile(const OggOutputFile&) = delete;
  OggOutputFile& operator=(const OggOutputFile&) = delete;
  // Removes the file unless it was committed.
  ~OggOutputFile();

  // Appends.
  Result<void> write(std::span<const std::uint8_t> bytes);
  // Reads or overwrites bytes already written (an unnamed file from create_unnamed only).
  Result<void> read_at(std::uint64_t offset, std::span<std::uint8_t> out) const;
  Result<void> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Flushes to disk, closes and renames over the target (replacing a file of
  // that name, or a symbolic link, not what it points to).
  Result<void> commit();

 private:
  OggOutputFile(UniqueFd fd, std::filesystem::path target, std::filesystem::path temporary);
  void discard();

  UniqueFd fd_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty while the file has no name
  bool committed_ = false;
};

}  // namespace nemba
