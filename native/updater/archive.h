#pragma once
// Release archives: a gzip-compressed tar holding exactly one regular file,
// the program's executable. Anything else in it (another member, a path that
// leaves the archive's folder, a link) refuses the whole archive.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace nemba::updater {

// Larger than any build of the program will be; an archive that unpacks to
// more is not one of ours.
constexpr std::uint64_t max_unpacked_bytes = std::uint64_t{1} << 30;

// The contents of the one member named `member` (a bare file name; "./" before
// it is allowed). The archive is unpacked piece by piece and refused as soon
// as it would unpack to more than `limit` bytes: only the member is kept.
// `inflated`, when given, is set to how many bytes were unpacked before the
// answer, so that a refusal can be seen to come before the bytes it refuses.
Result<std::vector<std::uint8_t>> read_single_member(std::span<const std::uint8_t> archive,
                                                     std::string_view member,
                                                     std::uint64_t limit = max_unpacked_bytes,
                                                     std::uint64_t* inflated = nullptr);

}  // namespace nemba::updater
