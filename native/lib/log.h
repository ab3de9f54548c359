#pragma once
// Single-line logs with a bracketed prefix: progress on standard output,
// failures on standard error. The command driver sends progress to standard
// error too, because its standard output carries answers.
#include <string_view>

#include <fmt/format.h>

namespace nemba {

void log_progress_line(std::string_view line);
void log_failure_line(std::string_view line);
void send_progress_to_stderr(bool on);

template <class... Args>
void log_progress(fmt::format_string<Args...> format, Args&&... args) {
  log_progress_line(fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_failure(fmt::format_string<Args...> format, Args&&... args) {
  log_failure_line(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace nemba
