#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nemba {

// Standard alphabet with padding.
std::string base64_encode(std::span<const std::uint8_t> bytes);
// The same, written over `out`, which keeps its storage when it already has
// the right size (no allocation on the audio path).
void base64_encode_into(std::span<const std::uint8_t> bytes, std::string& out);
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace nemba
