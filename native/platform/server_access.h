#pragma once
// What each build provides to the shared capture functions: one reading of
// the sound server, and the system log.
#include <string>
#include <string_view>

#include "source_table.h"

namespace nemba::platform {

struct ServerReading {
  int error = 0;           // 0 when the server answered; else the connection error
  std::string error_text;  // the server library's text for it
  ServerState state;
};

// Bounded: answers within a few seconds, with an error when the server does not.
ServerReading read_server();

// One "[Nemba] ..." line to the system log.
void platform_log(std::string_view line);

}  // namespace nemba::platform
