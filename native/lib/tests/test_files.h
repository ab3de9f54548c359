#pragma once
// Temporary folders and small WAV files for tests. Each test gets its own
// temporary folder and data folder (TMPDIR and XDG_DATA_HOME point there), so
// no test touches the user's real folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace nemba::testing {

class TempFolders {
 public:
  TempFolders() {
    const char* base = std::getenv("TMPDIR");
    saved_tmpdir_ = base ? std::optional<std::string>(base) : std::nullopt;
    const char* data = std::getenv("XDG_DATA_HOME");
    saved_data_home_ = data ? std::optional<std::string>(data) : std::nullopt;
    std::string pattern = (base && *base ? std::string(base) : std::string("/tmp")) + "/nemba-test-XXXXXX";
    root_ = ::mkdtemp(pattern.data());
    root_ = std::filesystem::canonical(root_);
    std::filesystem::create_directories(temp());
    std::filesystem::create_directories(data_home());
    ::setenv("TMPDIR", temp().c_str(), 1);
    ::setenv("XDG_DATA_HOME", data_home().c_str(), 1);
  }
  ~TempFolders() {
    restore("TMPDIR", saved_tmpdir_);
    restore("XDG_DATA_HOME", saved_data_home_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempFolders(const TempFolders&) = delete;
  TempFolders& operator=(const TempFolders&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path temp() const { return root_ / "tmp"; }
  std::filesystem::path data_home() const { return root_ / "data"; }
  // The application data folder a FakeApp should return.
  std::filesystem::path app_data() const { return data_home() / "app.nemba.test"; }

 private:
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::filesystem::path root_;
  std::optional<std::string> saved_tmpdir_;
  std::optional<std::string> saved_data_home_;
};

struct WavLayout {
  std::uint32_t sample_rate = 48000;
  std::uint16_t channels = 1;
  std::uint16_t bits = 16;
  std::uint16_t format_tag = 1;                       // 1 integer PCM, 3 float
  std::optional<std::uint32_t> data_bytes_in_header;  // a header that lies about its data
};

inline void put_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A RIFF/WAVE file whose data chunk holds the given bytes.
inline void write_wav_bytes(const std::filesystem::path& path, const std::string& data,
                            const WavLayout& layout = {}) {
  std::string out = "RIFF";
  put_le(out, 36 + data.size(), 4);
  out += "WAVEfmt ";
  put_le(out, 16, 4);
  put_le(out, layout.format_tag, 2);
  put_le(out, layout.channels, 2);
  put_le(out, layout.sample_rate, 4);
  std::uint32_t block_align = layout.channels * (layout.bits / 8);
  put_le(out, std::uint64_t{layout.sample_rate} * block_align, 4);
  put_le(out, block_align, 2);
  put_le(out, layout.bits, 2);
  out += "data";
  put_le(out, layout.data_bytes_in_header.value_or(static_cast<std::uint32_t>(data.size())), 4);
  out += data;
  std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

inline void write_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
                      std::uint32_t sample_rate = 48000) {
  std::string data;
  for (std::int16_t s : samples) put_le(data, static_cast<std::uint16_t>(s), 2);
  WavLayout layout;
  layout.sample_rate = sample_rate;
  write_wav_bytes(path, data, layout);
}

// A voice-like test signal: two harmonics with a slow swell.
inline std::vector<std::int16_t> test_signal(std::size_t count, std::uint32_t sample_rate) {
  std::vector<std::int16_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / sample_rate;
    double swell = 0.6 + 0.4 * std::sin(2 * M_PI * 2.0 * t);
    double v = swell * (0.5 * std::sin(2 * M_PI * 220.0 * t) + 0.25 * std::sin(2 * M_PI * 660.0 * t));
    out[i] = static_cast<std::int16_t>(v * 16000);
  }
  return out;
}

inline void write_bytes(const std::filesystem::path& path, std::size_t size, char fill = 'x') {
  std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

// A WAV whose writer stopped before its last size update: the header
// describes `samples`, and the file holds `unannounced` bytes more.
inline void write_cut_off_wav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples,
                              std::size_t unannounced, std::uint32_t sample_rate = 48000) {
  write_wav(path, samples, sample_rate);
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(unannounced, '\x01');
}

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets a file's modification time (seconds since the epoch, may be negative).
inline void set_mtime(const std::filesystem::path& path, std::int64_t seconds) {
  timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

inline std::int64_t seconds_ago(int seconds) {
  using namespace std::chrono;
  return duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count() - seconds;
}

}  // namespace nemba::testing
