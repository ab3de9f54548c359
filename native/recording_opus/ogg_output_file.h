#pragma once
// The Ogg file being written: a fresh file under a temporary name in the
// target's folder (never through a symbolic link), renamed into place only
// once all of it is on disk.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "result.h"

namespace nemba {

class OggOutputFile {
 public:
  // The system's error text when the temporary file cannot be created.
  static Result<OggOutputFile> create(const std::filesystem::path& target);

  OggOutputFile(OggOutputFile&& other) noexcept;
  OggOutputFile& operator=(OggOutputFile&&) = delete;
  OggOutputFile(const OggOutputFile&) = delete;
  OggOutputFile& operator=(const OggOutputFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~OggOutputFile();

  Result<void> write(std::span<const std::uint8_t> bytes);
  // Flushes to disk, closes and renames over the target (replacing a file of
  // that name, or a symbolic link, not what it points to).
  Result<void> commit();

  const std::filesystem::path& temporary_path() const { return temporary_; }

 private:
  OggOutputFile(int fd, std::filesystem::path target, std::filesystem::path temporary);
  void discard();

  int fd_ = -1;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  bool committed_ = false;
};

}  // namespace nemba
