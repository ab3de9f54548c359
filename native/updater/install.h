#pragma once
// Puts a verified executable in place: a temporary file beside the target,
// written, synced and made executable, then renamed over the target, so the
// target is always either the old program or the whole new one.
#include <cstdint>
#include <filesystem>
#include <span>

#include "lib/result.h"

namespace nemba::updater {

Result<void> install_executable(std::span<const std::uint8_t> executable,
                                const std::filesystem::path& target);

}  // namespace nemba::updater
