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

#include "result.h"
#include "unique_fd.h"

namespace nemba {

class OggOutputFile {
 public:
  // The system's error text when the file cannot be created.
  static Result<OggOutputFile> create(const std::filesystem::path& target);

  OggOutputFile(OggOutputFile&& other) noexcept;
  OggOutputFile& operator=(OggOutputFile&&) = delete;
  OggOutputFile(const OggOutputFile&) = delete;
  OggOutputFile& operator=(const OggOutputFile&) = delete;
  // Removes the file unless it was committed.
  ~OggOutputFile();

  Result<void> write(std::span<const std::uint8_t> bytes);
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
