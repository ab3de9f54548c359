#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "lib/result.h"

namespace nemba::shell {

// Decompresses one Brotli stream; a truncated or corrupt stream is an error.
Result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace nemba::shell
