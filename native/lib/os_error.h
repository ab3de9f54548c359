#pragma once
#include <string>
#include <system_error>

namespace nemba {

// The system's reason for a failure, as every log line and error text shows it:
// "No such file or directory (os error 2)".
std::string os_error_text(int errnum);
std::string os_error_text(const std::error_code& code);

}  // namespace nemba
