#pragma once
// The input-stream layer's device answers, from one server reading.
#include <optional>
#include <vector>

#include "platform/input_stream/input_stream.h"
#include "platform/source_table.h"

namespace nemba::platform {

audio::Device device_of(const SourceInfo& source);
std::vector<audio::Device> devices_of(const ServerState& server);
std::optional<audio::Device> default_device_of(const ServerState& server);
// The configuration for `device`, or none when the server no longer has it.
std::optional<audio::InputConfig> config_of(const ServerState& server, const audio::Device& device);

extern const char* const kDeviceGoneText;
// What the error callback is told when recorded samples were lost.
extern const char* const kSamplesLostText;

// The same answers from a fresh server reading (both builds' entry points).
Result<std::vector<audio::Device>> read_input_devices();
std::optional<audio::Device> read_default_input_device();
Result<audio::InputConfig> read_default_input_config(const audio::Device& device);

}  // namespace nemba::platform
