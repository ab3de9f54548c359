#pragma once
// Downloads over HTTPS; plain http only to a loopback address (tests serve
// updates from one). Redirects may only lead to HTTPS.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace nemba::updater {

struct FetchProgress {
  // Once, when the answer's headers are in: the length it announces, if any.
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  // For each piece of the body as it arrives.
  std::function<void(std::size_t chunk_length)> chunk;
};

// Null when the address may be fetched; otherwise the reason.
std::optional<std::string> address_refusal(std::string_view url);

// The whole body of a 2xx answer; a longer body than max_bytes is an error.
Result<std::vector<std::uint8_t>> fetch(std::string_view url, std::size_t max_bytes,
                                        const FetchProgress& progress = {});

}  // namespace nemba::updater
