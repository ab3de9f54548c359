#pragma once
// Reads and writes at a position of an open file, whole or not at all,
// retried across interrupted calls; errors carry the system's text.
#include <cstddef>
#include <cstdint>

#include "lib/result.h"

namespace nemba {

// Reads up to `size` bytes at `offset`, stopping early only at the end of
// the file; answers how many were read.
Result<std::size_t> read_up_to(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size);
// Reads exactly `size` bytes at `offset`; a short file is "unexpected end of file".
Result<void> read_exact(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size);
// Writes all `size` bytes at `offset`.
Result<void> write_all_at(int fd, std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);

}  // namespace nemba
