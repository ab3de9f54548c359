#pragma once
// Release archives: a gzip-compressed tar holding exactly one regular file,
// the program's executable. Anything else in it (another member, a path that
// leaves the archive's folder, a link) refuses the whole archive.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "result.h"

namespace nemba::updater {

// The contents of the one member named `member` (a bare file name; "./" before
// it is allowed).
Result<std::vector<std::uint8_t>> read_single_member(std::span<const std::uint8_t> archive,
                                                     std::string_view member);

}  // namespace nemba::updater
