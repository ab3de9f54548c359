#pragma once
// What each build provides to the shared capture functions: connections to
// the sound server and bounded readings over them, and the system log.
#include <string>
#include <string_view>

#include "platform/server_session.h"
#include "platform/source_table.h"

namespace nemba::platform {

struct ServerReading {
  int error = 0;           // 0 when the server answered; else the connection error
  std::string error_text;  // the server library's text for it
  ServerState state;
};

// A link that may not have connected: a reading over it then answers the error.
ServerLinkPtr open_server_link();
// Bounded: answers within a few seconds, with an error when the server does
// not. A link whose connection failed or was lost connects again first.
ServerReading read_over(ServerLink& link);

// One reading over this thread's session (server_session.h), else over a
// connection of its own.
ServerReading read_server();

// One "[Nemba] ..." line to the system log.
void platform_log(std::string_view line);

}  // namespace nemba::platform
