/*
 * Formats a system error number as its message followed by the number, for example "No such file
 * or directory (os error 2)".
 */
#include "lib/os_error.h"

#include <cstring>

#include <fmt/format.h>

namespace nemba {

std::string os_error_text(int errnum) {
  return fmt::format("{} (os error {})", std::strerror(errnum), errnum);
}

std::string os_error_text(const std::error_code& code) {
  // Other categories carry no errno number, so their own message is used as it stands.
  if (code.category() == std::system_category() || code.category() == std::generic_category())
    return os_error_text(code.value());
  return code.message();
}

}  // namespace nemba
