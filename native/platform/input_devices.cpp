/*
 * Turns one server reading into the input-stream layer's answers. Devices are the non-monitor
 * sources in the server's order, and a device's configuration takes a pinned rate over the
 * source's own. The read_* functions take a fresh reading on every call. A failed reading becomes
 * a failure carrying the server's error text, or none for the default device.
 */
#include "platform/input_devices.h"

#include "platform/pinned_rate.h"
#include "platform/server_access.h"

namespace nemba::audio {

const char* sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8:
      return "I8";
    case SampleFormat::I16:
      return "I16";
    case SampleFormat::I32:
      return "I32";
    case SampleFormat::I64:
      return "I64";
    case SampleFormat::U8:
      return "U8";
    case SampleFormat::U16:
      return "U16";
    case SampleFormat::U32:
      return "U32";
    case SampleFormat::U64:
      return "U64";
    case SampleFormat::F32:
      return "F32";
    case SampleFormat::F64:
      return "F64";
  }
  // Reached only for a value outside the enumerators, since each of them returns above.
  return "unknown";
}

}  // namespace nemba::audio

namespace nemba::platform {

const char* const kDeviceGoneText = "The input device is no longer available";
const char* const kSamplesLostText = "Recorded samples were lost";

audio::Device device_of(const SourceInfo& source) {
  // The server's name becomes the id that streams open the device by; has_inputs is always true
  // here.
  return audio::Device{source.name, source.description, true};
}

std::vector<audio::Device> devices_of(const ServerState& server) {
  std::vector<audio::Device> devices;
  for (const SourceInfo& source : server.sources) {
    if (!source.monitor) devices.push_back(device_of(source));
  }
  return devices;
}

std::optional<audio::Device> default_device_of(const ServerState& server) {
  const SourceInfo* source = default_input_source(server);
  if (source == nullptr) return std::nullopt;
  return device_of(*source);
}

std::optional<audio::InputConfig> config_of(const ServerState& server, const audio::Device& device) {
  for (const SourceInfo& source : server.sources) {
    // A device is found by its server name alone, and a monitor source never matches. A device
    // listed earlier but gone by this reading gives none.
    if (source.name == device.id && !source.monitor) {
      return audio::InputConfig{effective_source_rate(source), source.channels, source.format};
    }
  }
  return std::nullopt;
}

Result<std::vector<audio::Device>> read_input_devices() {
  ServerReading reading = read_server();
  if (reading.error != 0) return fail(reading.error_text);
  return devices_of(reading.state);
}

std::optional<audio::Device> read_default_input_device() {
  ServerReading reading = read_server();
  if (reading.error != 0) return std::nullopt;
  return default_device_of(reading.state);
}

Result<audio::InputConfig> read_default_input_config(const audio::Device& device) {
  ServerReading reading = read_server();
  if (reading.error != 0) return fail(reading.error_text);
  std::optional<audio::InputConfig> config = config_of(reading.state, device);
  // Reached when the device vanished between listing and this call, so it is told apart from an
  // unreachable server.
  if (!config) return fail(kDeviceGoneText);
  return *config;
}

}  // namespace nemba::platform
