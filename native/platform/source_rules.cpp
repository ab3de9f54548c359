/*
 * Applies selection rules to a server reading: the built-in microphone by form factor, then by
 * bus, and the default source only when it is an input. It also maps a connection error to a
 * permission status. Lookups return pointers into server.sources.
 */
#include "platform/source_table.h"

namespace nemba::platform {
namespace {
constexpr int kPulseErrorAccess = 1;  // PA_ERR_ACCESS

const SourceInfo* first_input_where(const ServerState& server, bool (*wanted)(const SourceInfo&)) {
  for (const SourceInfo& source : server.sources) {
    if (!source.monitor && wanted(source)) return &source;
  }
  return nullptr;
}
}  // namespace

const SourceInfo* find_builtin_source(const ServerState& server) {
  if (const SourceInfo* internal =
          first_input_where(server, [](const SourceInfo& s) { return s.form_factor == "internal"; })) {
    return internal;
  }
  return first_input_where(server, [](const SourceInfo& s) { return s.bus == "pci" || s.bus == "platform"; });
}

const SourceInfo* default_input_source(const ServerState& server) {
  if (server.default_source.empty()) return nullptr;
  for (const SourceInfo& source : server.sources) {
    // The first source with a matching name decides, and a matching monitor gives null.
    if (source.name == server.default_source) return source.monitor ? nullptr : &source;
  }
  return nullptr;
}

int mic_permission_from_connect_error(int pulse_error) {
  if (pulse_error == 0) return 3;
  if (pulse_error == kPulseErrorAccess) return 2;
  return 0;
}

}  // namespace nemba::platform
