#pragma once
#include <nlohmann/json.hpp>

namespace nemba {

// Objects keep their keys in insertion order: answers such as the recording
// result list their fields in a fixed order.
using Json = nlohmann::ordered_json;

}  // namespace nemba
