// The built-in microphone, permission and running-somewhere functions. They
// read the server once per call (read_server, bounded) and apply the rules
// of source_rules.cpp; the two builds differ only in how they read.
#include "platform/nemba_capture.h"
#include "platform/pinned_rate.h"
#include "platform/server_access.h"
#include "platform/sysaudio_core.h"

using nemba::platform::ServerReading;
using nemba::platform::SourceInfo;

namespace {
// The built-in source of a successful reading, or null.
const SourceInfo* builtin_of(const ServerReading& reading) {
  return reading.error == 0 ? nemba::platform::find_builtin_source(reading.state) : nullptr;
}
}  // namespace

extern "C" {

uint32_t nemba_builtin_input_sample_rate(void) {
  ServerReading reading = nemba::platform::read_server();
  const SourceInfo* builtin = builtin_of(reading);
  return builtin != nullptr ? nemba::platform::effective_source_rate(*builtin) : 0;
}

uint32_t nemba_set_builtin_input_sample_rate(uint32_t rate) {
  ServerReading reading = nemba::platform::read_server();
  const SourceInfo* builtin = builtin_of(reading);
  if (builtin == nullptr || rate == 0) return 0;
  // Our record streams ask for this rate and the server resamples; the
  // source itself is shared with other programs and stays untouched.
  nemba::platform::pin_source_rate(builtin->name, rate);
  return rate;
}

int nemba_force_builtin_default_input(void) {
  // Our streams open the built-in source by name; the server's default
  // source is left to the user and other programs.
  ServerReading reading = nemba::platform::read_server();
  return builtin_of(reading) != nullptr ? 1 : 0;
}

int nemba_builtin_input_device_name(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';
  ServerReading reading = nemba::platform::read_server();
  const SourceInfo* builtin = builtin_of(reading);
  if (builtin == nullptr || !builtin->description) return 0;
  nemba::platform::copy_to_buffer(*builtin->description, buffer, size);
  return 1;
}

int nemba_mic_permission_status(void) {
  return nemba::platform::mic_permission_from_connect_error(nemba::platform::read_server().error);
}

int nemba_sysaudio_permission_status(void) {
  // No permission guards what the sound server plays.
  return 1;
}

int nemba_sysaudio_request_permission(void) {
  nemba_sysaudio_capturer* capturer = nemba_sysaudio_create();
  if (capturer == nullptr) return 0;
  int started = nemba_sysaudio_start(capturer);
  nemba_sysaudio_stop(capturer);
  nemba_sysaudio_destroy(capturer);
  return started == 1 ? 1 : 0;
}

int nemba_default_input_running_somewhere(int* running) {
  if (running == nullptr) return 0;
  ServerReading reading = nemba::platform::read_server();
  if (reading.error != 0) return 0;
  const SourceInfo* source = nemba::platform::default_input_source(reading.state);
  if (source == nullptr) return 0;
  *running = source->running ? 1 : 0;
  return 1;
}

}  // extern "C"
