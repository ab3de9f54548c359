/*
 * Writes each line to syslog at notice level, with percent signs kept literal.
 */
#include <syslog.h>

#include <string>

#include "platform/server_access.h"

namespace nemba::platform {

void platform_log(std::string_view line) {
  std::string text(line);
  syslog(LOG_NOTICE, "%s", text.c_str());
}

}  // namespace nemba::platform
