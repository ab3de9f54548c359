#include "recording/wav_writer.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/os_error.h"
#include "recording/recording_lock.h"

namespace nemba {
namespace {

// The largest sample count whose data size and RIFF size fit 32 bits.
constexpr std::uint64_t kMaxSamples = (0xFFFFFFFFull - 36) / 2;

void put_u16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool write_all_at(int fd, const void* data, std::size_t size, off_t offset) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> wav_header(std::uint32_t sample_rate, std::uint32_t data_bytes) {
  std::array<std::uint8_t, kWavHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  put_u32(&h[4], data_bytes == 0 ? 0 : data_bytes + 36);
  std::memcpy(&h[8], "WAVE", 4);
  std::memcpy(&h[12], "fmt ", 4);
  put_u32(&h[16], 16);
  put_u16(&h[20], 1);  // integer PCM
  put_u16(&h[22], 1);  // mono
  put_u32(&h[24], sample_rate);
  put_u32(&h[28], sample_rate * 2);
  put_u16(&h[32], 2);
  put_u16(&h[34], 16);
  std::memcpy(&h[36], "data", 4);
  put_u32(&h[40], data_bytes);
  return h;
}

Result<std::unique_ptr<WavWriter>> WavWriter::create_new(const std::filesystem::path& path,
                                                         std::uint32_t sample_rate) {
  UniqueFd fd;
  // A clean-up of leftovers may delete the file between its creation and the
  // lock (it takes the lock itself to delete): then it is made again.
  for (int attempt = 0; attempt < 3 && !fd; ++attempt) {
    fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) return fail(os_error_text(errno));
    if (!take_recording_lock(fd.get())) return fail(os_error_text(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(os_error_text(errno));
    if (info.st_nlink == 0) fd.reset();
  }
  if (!fd) return fail("the file was deleted as it was made");
  auto header = wav_header(sample_rate, 0);
  if (!write_all_at(fd.get(), header.data(), header.size(), 0)) return fail(os_error_text(errno));
  return std::unique_ptr<WavWriter>(new WavWriter(std::move(fd), sample_rate));
}

WavWriter::WavWriter(UniqueFd fd, std::uint32_t sample_rate)
    : fd_(std::move(fd)), sample_rate_(sample_rate) {}

WavWriter::~WavWriter() {
  if (!finalized_) (void)finalize();
}

void WavWriter::write_sample(std::int16_t sample) {
  if (samples_ >= kMaxSamples) return;
  buffer_[buffered_++] = sample;
  ++samples_;
  if (buffered_ == kBufferSamples) flush_buffer();
}

void WavWriter::flush_buffer() {
  if (buffered_ == 0) return;
  // Samples are little-endian on disk, as they are in memory here.
  static_assert(std::endian::native == std::endian::little);
  off_t offset = static_cast<off_t>(kWavHeaderBytes + samples_on_disk_ * 2);
  if (write_all_at(fd_.get(), buffer_.data(), buffered_ * 2, offset)) {
    samples_on_disk_ += buffered_;
  } else if (write_errno_ == 0) {
    write_errno_ = errno == 0 ? EIO : errno;
  }
  buffered_ = 0;
  // Every two seconds of audio the header catches up with the data on disk.
  if (samples_on_disk_ - samples_at_patch_ >= 2ull * sample_rate_) patch_sizes();
}

void WavWriter::patch_sizes() {
  auto data_bytes = static_cast<std::uint32_t>(samples_on_disk_ * 2);
  std::uint8_t riff[4];
  std::uint8_t data[4];
  put_u32(riff, data_bytes + 36);
  put_u32(data, data_bytes);
  if (!write_all_at(fd_.get(), riff, 4, 4) || !write_all_at(fd_.get(), data, 4, 40)) {
    if (write_errno_ == 0) write_errno_ = errno == 0 ? EIO : errno;
    return;
  }
  samples_at_patch_ = samples_on_disk_;
}

Result<void> WavWriter::finalize() {
  finalized_ = true;
  flush_buffer();
  patch_sizes();
  // EINVAL: a file that cannot be synced at all (not a disk's), which is no failure to save.
  if (write_errno_ == 0 && ::fdatasync(fd_.get()) != 0 && errno != EINVAL) write_errno_ = errno;
  if (write_errno_ != 0) return fail(os_error_text(write_errno_));
  return {};
}

Result<UniqueFd> WavWriter::sync_handle() const {
  UniqueFd copy(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy) return fail(os_error_text(errno));
  return copy;
}

}  // namespace nemba
