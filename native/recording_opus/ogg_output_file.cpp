/*
 * Creates the output file without showing it under the target name and, on commit, makes it
 * durable and renames it over the target. create prefers an O_TMPFILE file in the target's folder;
 * otherwise it opens a fresh hidden temporary name with O_EXCL. commit fsyncs, gives an unnamed
 * file a temporary name, closes, renames and syncs the folder. Until commit succeeds, the
 * destructor unlinks any temporary name. A moved-from object is marked committed, so it removes
 * nothing.
 */
#include "recording_opus/ogg_output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "lib/durable_folders.h"
#include "lib/os_error.h"
#include "lib/positioned_io.h"

namespace nemba {
namespace {
std::filesystem::path temporary_name(const std::filesystem::path& target, std::uint32_t salt) {
  // Builds a hidden sibling name: for example, target a.ogg with salt 0x1f gives
  // .a.ogg.part-0000001f.
  std::string name = fmt::format(".{}.part-{:08x}", target.filename().native(), salt);
  return target.parent_path() / name;
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
  // A bare file name has an empty parent, which stands for the current folder.
  return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// Calls make(name) with fresh temporary names until one is free; answers the
// name or the system's error.
template <class Make>
Result<std::filesystem::path> with_free_name(const std::filesystem::path& target, Make&& make) {
  std::random_device seed;
  std::mt19937 salts(seed());
  // Only EEXIST leads to another random name. After 16 clashes, the result is EEXIST's text.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::filesystem::path temporary = temporary_name(target, salts());
    if (make(temporary)) return temporary;
    if (errno != EEXIST) return fail(os_error_text(errno));
  }
  return fail(os_error_text(EEXIST));
}

// Gives the unnamed file a temporary name (never an existing one) in its folder.
bool link_unnamed(int fd, const std::filesystem::path& temporary) {
  std::string self = fmt::format("/proc/self/fd/{}", fd);
  // Linking through /proc/self/fd with AT_SYMLINK_FOLLOW names the open file. On any error other
  // than EEXIST, the AT_EMPTY_PATH form of linkat is tried instead.
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  return ::linkat(fd, "", AT_FDCWD, temporary.c_str(), AT_EMPTY_PATH) == 0;
}
}  // namespace

Result<OggOutputFile> OggOutputFile::create(const std::filesystem::path& target) {
  // Opened write-only here; create_unnamed opens the same kind of file read-write, which read_at
  // needs.
  UniqueFd unnamed(::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (unnamed) return OggOutputFile(std::move(unnamed), target, {});
  // File systems (and kernels) without unnamed files say so in one of these ways.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(os_error_text(errno));

  UniqueFd fd;
  // O_EXCL: a name that exists already, a symbolic link included, is never opened.
  auto named = with_free_name(target, [&fd](const std::filesystem::path& temporary) {
    fd.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    return fd.valid();
  });
  if (!named) return Error{named.error()};
  return OggOutputFile(std::move(fd), target, std::move(named).value());
}

Result<OggOutputFile> OggOutputFile::create_unnamed(const std::filesystem::path& target) {
  UniqueFd unnamed(::open(folder_of(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (!unnamed) return fail(os_error_text(errno));
  return OggOutputFile(std::move(unnamed), target, {});
}

OggOutputFile::OggOutputFile(UniqueFd fd, std::filesystem::path target, std::filesystem::path temporary)
    : fd_(std::move(fd)), target_(std::move(target)), temporary_(std::move(temporary)) {}

OggOutputFile::OggOutputFile(OggOutputFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      committed_(std::exchange(other.committed_, true)) {}

OggOutputFile::~OggOutputFile() { discard(); }

void OggOutputFile::discard() {
  // Closing the descriptor drops an unnamed file, but a named temporary must be unlinked as well.
  fd_.reset();
  if (!committed_) {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    committed_ = true;
  }
}

Result<void> OggOutputFile::write(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // Retries short writes and EINTR until every byte is written.
    ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> OggOutputFile::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  return read_exact(fd_.get(), offset, out.data(), out.size());
}

Result<void> OggOutputFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  return write_all_at(fd_.get(), offset, bytes.data(), bytes.size());
}

Result<void> OggOutputFile::commit() {
  // The data reaches disk before the file gets any name, so the target never names incomplete
  // content.
  if (::fsync(fd_.get()) != 0) return fail(os_error_text(errno));
  if (temporary_.empty()) {
    auto named = with_free_name(target_, [fd = fd_.get()](const std::filesystem::path& temporary) {
      return link_unnamed(fd, temporary);
    });
    if (!named) return Error{named.error()};
    // Kept so that, if a later step fails, discard unlinks this name.
    temporary_ = std::move(named).value();
  }
  // Close errors are reported rather than ignored.
  if (int error = fd_.close(); error != 0) return fail(os_error_text(error));
  // rename replaces an existing target in one step; if it fails, the old target stays as it was.
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(os_error_text(errno));
  committed_ = true;
  // Called after committed_ is set, so the renamed file is never unlinked from here on.
  sync_folder(folder_of(target_));
  return {};
}

}  // namespace nemba
