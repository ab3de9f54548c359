/*
 * Loops pread and pwrite over a byte range at a fixed file offset, resuming after each partial
 * transfer and each EINTR; read_exact builds on read_up_to by turning a short count into an error.
 */
#include "lib/positioned_io.h"

#include <unistd.h>

#include <cerrno>

#include "lib/os_error.h"

namespace nemba {

Result<std::size_t> read_up_to(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // Each pass reads at offset+done into out+done, so after a partial read of 4 bytes both the
    // file position and the buffer move on by 4.
    ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    // A zero count is end of file: the loop stops and answers the shorter count, e.g. 3 when 10
    // were asked for.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<void> read_exact(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  auto got = read_up_to(fd, offset, out, size);
  if (!got) return Error{got.error()};
  if (got.value() < size) return fail("unexpected end of file");
  return {};
}

Result<void> write_all_at(int fd, std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace nemba
