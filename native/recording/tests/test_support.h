/*
 * Gives tests throwaway files and ways to look inside them. ScratchDir makes a unique folder under
 * the temp directory and deletes it, with everything inside, when it goes out of scope.
 * read_bytes, u32_at and wav_samples read a file raw and pull little-endian fields and 16-bit
 * samples from it. StdoutToFile points descriptor 1 at a temp file for its lifetime, and
 * eventually polls a condition until a deadline.
 */
#pragma once
// Helpers shared by the recorder's tests: a scratch folder and WAV reading.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace nemba::testing_support {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nemba-rec-XXXXXX").string();
    // mkdtemp replaces the X's in place, which is why pattern must be a writable buffer.
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ignored;
    // The error_code overload is used so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Reads little-endian; the top byte is widened to 32 bits before the 24-bit shift.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline std::vector<std::int16_t> wav_samples(const std::filesystem::path& path) {
  auto bytes = read_bytes(path);
  std::vector<std::int16_t> out;
  // Skips a fixed 44-byte header and reads little-endian pairs; a trailing odd byte is dropped.
  for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
    out.push_back(static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8)));
  return out;
}

inline std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ignored;
  // Errors such as a missing folder give an empty list instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) out.push_back(entry.path());
  return out;
}

// Standard output sent to a scratch file while it lives, readable at any time,
// so a test can wait for a line that another thread prints.
class StdoutToFile {
 public:
  StdoutToFile() {
    // Flushes first so output already buffered goes to the old stdout, not to the file.
    std::fflush(stdout);
    std::string pattern = (std::filesystem::temp_directory_path() / "nemba-out-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    path_ = pattern;
    // Keeps the original descriptor for the destructor. After dup2 the file is reachable through
    // descriptor 1, so the temporary descriptor can be closed.
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  ~StdoutToFile() {
    // Flushes before restoring so buffered lines land in the file, then puts the saved descriptor
    // back.
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  StdoutToFile(const StdoutToFile&) = delete;
  StdoutToFile& operator=(const StdoutToFile&) = delete;

  std::string text() const {
    // Rereads the whole file on each call, so it sees everything flushed so far.
    auto bytes = read_bytes(path_);
    return {bytes.begin(), bytes.end()};
  }

 private:
  std::filesystem::path path_;
  int saved_ = -1;
};

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One last check after the deadline, so a condition that turns true during the final 2 ms sleep
  // still counts.
  return condition();
}

}  // namespace nemba::testing_support
