#pragma once
// Release versions ("0.1.10"): dot-separated whole numbers, compared as
// numbers part by part, so 0.1.10 is newer than 0.1.9.
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace nemba::updater {

struct Version {
  std::vector<std::uint64_t> parts;
};

// One to four parts, each one or more digits; anything else is an error.
Result<Version> parse_version(std::string_view text);

// Negative, zero or positive as a is older than, equal to or newer than b;
// missing trailing parts count as 0 (1.2 equals 1.2.0).
int compare_versions(const Version& a, const Version& b);

}  // namespace nemba::updater
