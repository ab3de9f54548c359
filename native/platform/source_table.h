#pragma once
// What the capture module reads of the sound server, and the pure rules it
// applies to it. Both builds (the sound server and the scripted fake) fill
// these records; the rules live once, in source_rules.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_stream/input_stream.h"

namespace nemba::platform {

struct SourceInfo {
  std::string name;                        // the server's name; streams open it by this
  std::optional<std::string> description;  // human-readable; none when the server gave none
  bool monitor = false;                    // the monitor of a sink: never a microphone
  std::string form_factor;                 // property device.form_factor ("internal", "webcam", ...)
  std::string bus;                         // property device.bus ("pci", "usb", "platform", ...)
  uint32_t rate = 48000;
  uint16_t channels = 2;
  bool running = false;                                   // some stream records from it
  audio::SampleFormat format = audio::SampleFormat::F32;  // what the fake reports as its format
};

struct SinkInfo {
  std::string name;
  std::string monitor_source;  // empty when the sink has none
  uint32_t rate = 48000;
  uint16_t channels = 2;
};

struct ServerState {
  std::vector<SourceInfo> sources;  // in the server's order
  std::string default_source;       // empty when none
  std::optional<SinkInfo> default_sink;
};

// The built-in microphone: the first non-monitor source whose form factor is
// "internal", else the first non-monitor source on the "pci" or "platform" bus.
const SourceInfo* find_builtin_source(const ServerState& server);

// The server's default source when it is an input; none when there is no
// default source, it is unknown, or it is a monitor.
const SourceInfo* default_input_source(const ServerState& server);

// Connection outcome → microphone permission status: 3 authorised when the
// server accepted us, 2 denied when it refused access, 0 otherwise (no server).
int mic_permission_from_connect_error(int pulse_error);

}  // namespace nemba::platform
