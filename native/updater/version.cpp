/*
 * Parses dotted version text into a list of numbers and compares two such lists part by part,
 * padding the shorter with zeros.
 */
#include "updater/version.h"

#include <fmt/format.h>

namespace nemba::updater {

Result<Version> parse_version(std::string_view text) {
  Version version;
  auto malformed = [&] { return fail(fmt::format("Malformed version \"{}\"", text)); };
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('.', start);
    // With end at npos, substr takes the rest of the text.
    std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
    // Rejects an empty part, as in "1..2" or a trailing dot, a part over 9 digits, and a fifth
    // part; nine digits keep each value below 10^9.
    if (part.empty() || part.size() > 9 || version.parts.size() == 4) return malformed();
    std::uint64_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return malformed();
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    version.parts.push_back(value);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return version;
}

int compare_versions(const Version& a, const Version& b) {
  std::size_t count = std::max(a.parts.size(), b.parts.size());
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t x = i < a.parts.size() ? a.parts[i] : 0;
    std::uint64_t y = i < b.parts.size() ? b.parts[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace nemba::updater
